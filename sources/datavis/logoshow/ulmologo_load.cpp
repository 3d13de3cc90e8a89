// "ulmologo": the load step: pictures, models, circle packing, points, walks, matrix, curves.
#include <cstring>

#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/picture.h"
#include "gfx/curves.h"
#include "platform/crt_rand.h"
#include "sources/datavis/logoshow/ulmologo.h"

// Fills the scene's shared pictures, models and tables in one pass. The pictures and models come
// first, then circles packed from the mask, points made from those circles, walks over the main
// model, and last the matrix and sampled curves. The order is binding: each table is built from
// globals that earlier steps filled, and the walks draw on from the random state the points step
// leaves. A step that lacks its input leaves its count at zero and the load goes on. Releasing is
// also the first act of a load.
Picture logo_pic_main, logo_pic_colour, logo_pic_palette, logo_pic_android, logo_pic_mask;
Model3D logo_model_main, logo_model_neuron, logo_model_claim;
std::vector<LogoCircle> logo_circles;
int32_t logo_circle_count = 0;
LogoPoint* logo_points = nullptr;
int32_t* logo_walks = nullptr;
int32_t logo_walk_entries = 0;
Matrix4 logo_matrix;
double logo_curves[4][LOGO_CURVE_ROOM * 2];
uint32_t logo_generation = 0;

namespace {
// Kept beside the pointers because free_mem is given the block's size as well as its address.
size_t points_bytes = 0;  // of logo_points
size_t walks_bytes = 0;   // of logo_walks

// Six control points of two values each, matching the 6 passed to bezier_eval. The sample count
// must not exceed LOGO_CURVE_ROOM, since each row of logo_curves holds that many pairs.
struct CurveRow {
    int32_t samples;
    double points[12];
};
// A row's index is also its index in logo_curves. A Bezier curve starts and ends on its outer
// control points, so row 0 takes the second value from 770 to 1650.
constexpr CurveRow curve_rows[4] = {
    {1024, {0, 770, 0, 770, 0.77, 770, 0.35, 1650, 1.0, 1650, 0.8, 1650}},
    {1025, {0, 512, 0, 512, 0.17, 512, 0.15, 1024, 1.0, 1024, 0.8, 1024}},
    {1025, {0, 1.5707963265, 0, 1.5707963265, 0.77, 1.5707963265, 0.35, 0, 1.0, 0, 0.8, 0}},
    {1025, {0, -512, 0, -512, 0.77, -512, 0.35, 0, 1.0, 0, 0.8, 0}},
};

void release_tables() {
    free_mem(logo_points, points_bytes, true);
    free_mem(logo_walks, walks_bytes, true);
    logo_points = nullptr, logo_walks = nullptr;
    points_bytes = walks_bytes = 0;
    // The counts drop together with the pointers, so a loop bounded by them has nothing to index.
    logo_circle_count = 0;
    logo_walk_entries = 0;
}

void release_pictures_and_models() {
    for (Picture* p : {&logo_pic_main, &logo_pic_colour, &logo_pic_palette, &logo_pic_android, &logo_pic_mask}) {
        free_picture(*p);
        *p = Picture{};
    }
    for (Model3D* m : {&logo_model_main, &logo_model_neuron, &logo_model_claim}) model3d_free(*m);
}

// The packing reads both pictures with rows of the screen's width: a picture that is 32-bit
// and at least the screen's size is cut to it; anything else is refused.
bool screen_pixels(const Picture& p, std::vector<uint32_t>& out) {
    const int32_t w = screen_width, h = screen_height;
    if (p.kind != PICTURE_COLOR || !p.pixels || p.width < w || p.height < h || w <= 0 || h <= 0) return false;
    // The copy has rows of exactly w pixels, taken from the picture's top left. With a 1920-wide
    // picture and a 1280-wide screen, row 2 is read from pixel 3840 and written at 2560.
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(w)],
                    p.pixels + (static_cast<size_t>(y) * static_cast<size_t>(p.width)) * 4, static_cast<size_t>(w) * 4);
    return true;
}

void pack() {
    std::vector<uint32_t> mask, colours;
    if (!screen_pixels(logo_pic_mask, mask) || !screen_pixels(logo_pic_colour, colours)) {
        log_printf("ulmologo: mask or colour picture missing, not 32-bit or smaller than %dx%d: no circles",
                   screen_width, screen_height);
        logo_circle_count = 0;
        return;
    }
    // Sized to full capacity beforehand because the packer writes through a raw pointer. The
    // vector's size therefore says nothing about how many circles are valid; logo_circle_count
    // does.
    logo_circles.assign(static_cast<size_t>(LOGO_MAX_CIRCLES), LogoCircle{});
    logo_pack_circles(mask.data(), colours.data(), logo_circles.data(), &logo_circle_count, LOGO_MAX_CIRCLES);
}

void make_points() {
    // Seeded in every case, so the walks that follow draw the same sequence.
    const size_t bytes = static_cast<size_t>(logo_circle_count) * sizeof(LogoPoint);
    if (logo_circle_count <= 0 || !alloc_mem(&logo_points, bytes, true)) {
        logo_circle_count = 0;  // nothing to draw rather than a table that is not there
        // A count of zero only seeds the generator, so the null pointers are not read.
        logo_circles_to_points(nullptr, nullptr, 0);
        return;
    }
    points_bytes = bytes;
    logo_circles_to_points(logo_points, logo_circles.data(), logo_circle_count);
}

void make_walks() {
    if (logo_model_main.object_count <= 0 || !logo_model_main.objects) {
        log_line("ulmologo: main model has no object: no walks");
        return;
    }
    const Object3D& object = logo_model_main.objects[0];
    if (object.face_count <= 0) return;
    // Walks start at corner 0 of every fourth face of the first object. The table is sized with
    // the same steps and length that the walk call gets, as that call has no bound of its own.
    const int64_t entries = mesh_walk_entries(object.face_count, 4, 3, LOGO_WALK_LENGTH);
    const size_t bytes = static_cast<size_t>(entries) * sizeof(int32_t);
    if (!alloc_mem(&logo_walks, bytes, true)) return;
    walks_bytes = bytes;
    // Set only once the table exists, so a failed allocation leaves the zero from release_tables.
    logo_walk_entries = static_cast<int32_t>(entries);
    mesh_random_walks(logo_walks, object, 4, 3, LOGO_WALK_LENGTH);
}
}  // namespace

void ulmologo_release() {
    release_tables();
    release_pictures_and_models();
    logo_circles.clear();
    logo_circles.shrink_to_fit();
    // A load raises this twice, here through its release and again when its tables are ready, so a
    // remembered value goes stale at both moments.
    ++logo_generation;
}

void ulmologo_load() {
    // A second load starts from nothing: the tables and files of the first are freed.
    ulmologo_release();
    load_picture("ulmologo\\ulmologo_sm.tga", logo_pic_main, -1, -1);
    load_picture("ulmologo\\ulmologo_sm_updateex.tga", logo_pic_colour, -1, -1);
    load_picture("ulmologo\\colors.tga", logo_pic_palette, -1, -1);
    load_picture("ulmologo\\android.tga", logo_pic_android, -1, -1);
    load_picture("ulmologo\\ulmologo_bw_sm.tga", logo_pic_mask, -1, -1);
    model3ds_load("ulmologo\\ulmologo2.3ds", logo_model_main);
    model3ds_load("ulmologo\\ulmoneuron2.3ds", logo_model_neuron);
    model3ds_load("ulmologo\\ulmo_claim.3ds", logo_model_claim);
    pack();
    make_points();
    make_walks();
    // The matrix outlives a release, so it is reset before the translation; otherwise a second
    // load would add its shift to the first one's.
    matrix_identity(logo_matrix);
    matrix_translate(logo_matrix, 0.0f, 0.0f, -70.0f);
    for (int c = 0; c < 4; ++c) bezier_eval(6, curve_rows[c].points, curve_rows[c].samples, logo_curves[c]);
    ++logo_generation;
}
