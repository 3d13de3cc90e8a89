// The crypto source's shooter stage setup and the settings of the stage and the route layout;
// see crypto_shooter.h.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "data/files.h"
#include "data/picture.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto.h"
#include "sources/crypto/crypto_shooter.h"

// Puts the shooter stage into its starting state: it reads the stage settings, loads the pictures
// and fills a StageState with the route, the ship and the enemies. crypto_stage_setup() drives
// this. The settings come first because the enemies copy their fire patterns from stage_settings.
// The pictures are globals shared by setup and crypto_stage_free(), and both walk the same
// stage_files() list, so a picture added there is loaded and released alike.
StageState crypto_stage;
StageSettings stage_settings;
Picture stage_ship_frames[3], stage_shot_picture, stage_enemy_frames[2], stage_enemy_shot_frames[2], stage_terrain,
    stage_explosion_frames[16], stage_blast_frames[7], stage_end_picture;

// Setup copies rows until it meets dir -2, which ends the route and is neither copied nor counted.
const StageRouteRow stage_route_table[STAGE_ROUTE_ROWS + 1] = {
    {1, 1400, 0}, {0, 800, 0},  {-1, 1050, 1}, {0, 1150, 0}, {-1, 1060, 1}, {0, 150, 0},  {1, 600, 1},
    {0, 200, 0},  {1, 1500, 1}, {-1, 600, 1},  {-1, 1500, 1}, {1, 700, 1},  {-2, 0, 0},
};
static_assert(sizeof stage_route_table / sizeof stage_route_table[0] == STAGE_ROUTE_ROWS + 1);

namespace {
struct StageFile {
    Picture* picture;
    const char* name;
};

// The 33 pictures in their load order; the numbered ones are filled in by stage_files().
std::vector<StageFile> stage_files() {
    // The returned list points at these names, so they are static to outlive the call; each call
    // writes the same text into them again.
    static char explosion_names[16][32], blast_names[7][48];
    std::vector<StageFile> files = {
        {&stage_ship_frames[0], "crypto\\tovarek.png"},
        {&stage_ship_frames[1], "crypto\\tovarek_.png"},
        {&stage_ship_frames[2], "crypto\\tovarek__.png"},
        {&stage_shot_picture, "crypto\\tovarek_shot2.png"},
        {&stage_enemy_frames[0], "crypto\\tovarek2.png"},
        {&stage_enemy_frames[1], "crypto\\tovarek2_.png"},
        {&stage_enemy_shot_frames[0], "crypto\\tovarek2_shot.png"},
        {&stage_enemy_shot_frames[1], "crypto\\tovarek2_shot2.png"},
        {&stage_terrain, "crypto\\tovarek_terrain.png"},
    };
    for (int k = 0; k < 16; ++k) {
        std::snprintf(explosion_names[k], sizeof explosion_names[k], "crypto\\explozia%d.png", k + 1);
        files.push_back({&stage_explosion_frames[k], explosion_names[k]});
    }
    for (int k = 0; k < 7; ++k) {
        std::snprintf(blast_names[k], sizeof blast_names[k], "crypto\\tovarek_shot_blast%d.png", k + 1);
        files.push_back({&stage_blast_frames[k], blast_names[k]});
    }
    files.push_back({&stage_end_picture, "crypto\\tovarek_stage_end.png"});
    return files;
}

bool settings_line(std::string_view line, StageSettings& s) {
    const std::vector<std::string_view> f = crypto_fields(line);
    int64_t v = 0;
    if (f[0] == "stage_fire_patterns" && f.size() == 1 + STAGE_ENEMIES) {
        // The values collect here first, so a bad number late in the line leaves the stored
        // patterns as they were.
        uint8_t patterns[STAGE_ENEMIES];
        for (int i = 0; i < STAGE_ENEMIES; ++i) {
            if (!crypto_number(f[1 + i], 0, 255, v)) return false;
            patterns[i] = uint8_t(v);
        }
        std::memcpy(s.stage_fire_patterns, patterns, sizeof patterns);
        return true;
    }
    if (f[0] == "scene_start" && f.size() == 2 && crypto_number(f[1], INT32_MIN, INT32_MAX, v))
        return s.scene_start = int32_t(v), true;
    if (f[0] == "morse_seed" && f.size() == 2 && crypto_number(f[1], 0, UINT32_MAX, v))
        return s.morse_seed = uint32_t(v), true;
    return false;
}
}  // namespace

void stage_settings_parse(std::string_view text, StageSettings& out) {
    // Back to the defaults first, so a setting dropped from the text does not keep its value from
    // an earlier load.
    out = StageSettings{};
    crypto_settings_lines(text, "crypto\\stage.txt",
                          [&out](std::string_view line) { return settings_line(line, out); });
}

void stage_settings_load() {
    crypto_pack_text("crypto\\stage.txt", "crypto: no crypto\\stage.txt, every stage setting 0",
                     [](std::string_view text) { stage_settings_parse(text, stage_settings); });
}

void crypto_stage_setup(StageState& s) {
    stage_settings_load();
    for (const StageFile& f : stage_files()) {
        // A second setup loads again; the first pictures go, never leak.
        free_picture(*f.picture);
        load_picture(f.name, *f.picture, -1, -1);
    }
    // The fixed seed gives the same enemy columns and directions at each setup with the same
    // screen width.
    crt_srand(61811);
    int32_t rows = 0;
    while (rows < STAGE_ROUTE_MAX && stage_route_table[rows].dir != -2) {
        s.stage_route[rows] = stage_route_table[rows];
        ++rows;
    }
    s.stage_route_count = rows;
    s.stage_ship_x = float(screen_width / 2);
    s.stage_route_pos = 0;
    s.scene_start = stage_settings.scene_start;
    // A width of 1920 gives a span of 896, so the enemies are drawn into columns 480 to 1375.
    const int32_t span = screen_width - 1024;
    for (int32_t i = 0; i < STAGE_ENEMIES; ++i) {
        StageEnemy& e = s.stage_enemies[i];
        const int32_t r = crt_rand();
        // An empty span puts every enemy at its first column; the draw is still taken so
        // that the directions come from the same places of the sequence.
        e.x = float(480 + (span == 0 ? 0 : r % span));
        e.y = -32.0f;
        e.dir[0] = 0;
        for (int32_t k = 1; k <= 8; ++k) {
            e.shots[k - 1].active = 0;
            int32_t d;
            // Draws -1, 0 or 1 until the value differs from the direction before it. As dir[0] is
            // 0, dir[1] is -1 or 1; draws of 1, 1, 0 give the directions 1, 0. The number of draws
            // therefore varies from enemy to enemy.
            do d = crt_rand() % 3 - 1;
            while (d == e.dir[k - 1]);
            e.dir[k] = d;
        }
        e.dir[9] = 0;
        e.step = 0;
        e.start_delay = 1000 * i;
        e.appeared = 0;
        e.gone = 0;
        e.fire_pattern = stage_settings.stage_fire_patterns[i];
    }
    // The shifts come after all draws, so they move two enemies without changing the random
    // sequence. They need at least six enemies.
    s.stage_enemies[3].x -= 100.0f;
    s.stage_enemies[5].x += 150.0f;
}

void crypto_stage_free() {
    for (const StageFile& f : stage_files()) free_picture(*f.picture);
}
