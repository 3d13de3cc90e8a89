// The crypto source's dodecahedron puzzle: its meshes, key walk, message and ceiling files,
// and the view of the mesh with the walk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/memory.h"
#include "gfx/fonts/fonts.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto_dodeka.h"
#include "tests/data/datapack_fixture.h"
#include "tests/sources/crypto/crypto_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {

namespace fs = std::filesystem;

// Exports the puzzle's five OBJ files into a scratch folder and checks their text, the mesh object
// built along with them and the key walk, then draws that object. A test either gives the export
// fixed marks or lets it draw them from the seed in the settings; both ways refill the same global
// object and data, so checks refer to the latest export. The view tests export once during set-up
// and compare whole frames. Seeds fix every random choice, which is why exact sizes, hashes and
// lines can be expected.
const char* const mesh_files[] = {"dodeka.obj", "dodekaoutline.obj", "dodekaline.obj", "dodeka-message.obj",
                                  "dodeka-ceiling.obj"};

// Text after the last newline is dropped, so back() is the last complete line and a file ending in
// a newline adds no empty entry.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

int count_prefix(const std::string& text, const std::string& prefix) {
    int n = 0;
    // rfind with start 0 can match only at the beginning of the line, so "l " inside a comment
    // line does not count.
    for (const std::string& l : lines_of(text)) n += l.rfind(prefix, 0) == 0;
    return n;
}

// Runs in a scratch working folder with the shipped settings, so files land in its "dat/".
class DodekaTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        // The shipped seeds and start digits are loaded before each test; a test that wants others
        // overwrites them and then exports again.
        crypto_settings_parse(shipped_settings(), crypto_settings);
    }
    void TearDown() override {
        // The mesh object outlives an export, so it is released here, before the base fixture is
        // taken down.
        dodeka_release();
        CryptoTest::TearDown();
    }
    std::string file(const char* name) const {
        const std::vector<uint8_t> b = read_bytes(folder.file(std::string("dat/crypto/") + name));
        return std::string(b.begin(), b.end());
    }
    // Gives every slot of every face the same mark and exports with it, so the result does not
    // depend on the mark seed.
    void all_marks(uint8_t value) {
        uint8_t marks[DODEKA_FACES][DODEKA_SLOTS];
        std::memset(marks, value, sizeof marks);
        dodeka_export_marks(marks);
    }

    TempFolder folder;
    // Must stay below the folder: members are built in this order and destroyed in reverse, so the
    // working folder is given up before the temporary one goes.
    WorkingFolder here{folder.path()};
};

// ---- meshes -------------------------------------------------------------------------------

TEST_F(DodekaTest, MarksDecideTheNotchTrianglesAndOutlineEdges) {
    struct Case {
        uint8_t mark;
        int faces;
    } cases[] = {{0, 120}, {1, 180}};
    // Twelve faces with five slots make 60 slots. Each has two triangles without a mark and a
    // third with one: 60 * 2 = 120 and 60 * 3 = 180.
    for (const Case& c : cases) {
        all_marks(c.mark);
        const std::string mesh = file("dodeka.obj"), outline = file("dodekaoutline.obj");
        ASSERT_NE(dodeka_object, nullptr);
        EXPECT_EQ(dodeka_object->face_count, c.faces) << int(c.mark);
        EXPECT_EQ(dodeka_object->vertex_count, DODEKA_POINTS + c.faces);
        EXPECT_EQ(count_prefix(mesh, "f "), c.faces);
        EXPECT_EQ(count_prefix(mesh, "l "), 12) << "one slot marker per face";
        EXPECT_EQ(count_prefix(mesh, "v "), DODEKA_POINTS);
        EXPECT_EQ(count_prefix(outline, "l "), c.faces);
        // The outline file holds edges only and repeats no points, so its numbers refer to the
        // points of the mesh file.
        EXPECT_EQ(count_prefix(outline, "v ") + count_prefix(outline, "f "), 0);
        EXPECT_EQ(outline.rfind("# dodekaoutline.obj\n#\n\ng dodekaoutline\n\n", 0), 0u);
        // Every face's normal vertex follows the points, one each, marked as a normal.
        for (int32_t f = 0; f < dodeka_object->face_count; ++f) {
            EXPECT_EQ(dodeka_object->faces[f].index, f);
            EXPECT_EQ(dodeka_object->faces[f].normal, &dodeka_object->vertices[DODEKA_POINTS + f]);
            EXPECT_EQ(dodeka_object->faces[f].normal->is_normal, 1);
        }
    }
}

TEST_F(DodekaTest, PointsPrintAsTheirSinglePrecisionValuesAndTheObjectSwapsYAndZ) {
    uint32_t bits;
    std::memcpy(&bits, &dodeka_corners[0].x, 4);
    // The bits are compared instead of the value, so a coordinate rounded differently in the last
    // place is noticed: 0x3EC3910C is 0.381966 and 0x3F1E377A is 0.618034.
    EXPECT_EQ(bits, 0x3EC3910Cu);
    std::memcpy(&bits, &dodeka_corners[2].y, 4);
    EXPECT_EQ(bits, 0x3F1E377Au);
    all_marks(0);
    const std::vector<std::string> mesh = lines_of(file("dodeka.obj"));
    ASSERT_GT(mesh.size(), 5u + 152u);
    EXPECT_EQ(mesh[0], "# dodeka.obj");
    EXPECT_EQ(mesh[5], "v 0.381966 0.000000 1.000000");
    EXPECT_EQ(mesh[5 + 140], "v 0.000000 -0.447214 -0.723607");
    EXPECT_EQ(mesh[5 + 152], "");
    // The file's "0.381966 0 1" is stored as x 0.381966, y 1, z 0: the object takes y from the
    // file's third number and z from its second.
    const Vertex3D& corner = dodeka_object->vertices[0];
    EXPECT_FLOAT_EQ(corner.x, 0.381966f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    EXPECT_FLOAT_EQ(corner.z, 0.0f);
    EXPECT_EQ(corner.level, 255);
    EXPECT_EQ(dodeka_object->vertices[151].index, 151);
    // Face 0, slot 0: the rim triangles in file order and the object's reversed inner half.
    EXPECT_EQ(mesh[5 + 153], "f 13 12 22");
    EXPECT_EQ(mesh[5 + 153 + 5], "f 22 21 13");
    // The same triangle as "f 22 21 13" above, which is points 21, 20 and 12; the object holds
    // them the other way round as 12, 20, 21.
    const Face3D& inner_half = dodeka_object->faces[5];
    EXPECT_EQ(inner_half.v[0]->index, 12);
    EXPECT_EQ(inner_half.v[1]->index, 20);
    EXPECT_EQ(inner_half.v[2]->index, 21);
}

TEST_F(DodekaTest, TheShippedSeedLogsItsMarksAndASecondRunWritesTheSameFiles) {
    mark_log();
    dodeka_export();
    const std::vector<std::string> log = log_since_mark();
    int data_lines = 0, problems = 0;
    for (const std::string& l : log) {
        data_lines += l.find("data: ") != std::string::npos;
        problems += l.find("big big problem") != std::string::npos;
    }
    EXPECT_EQ(data_lines, 12);
    EXPECT_EQ(problems, 0);
    // The logged marks are the seed's first 60 draws.
    crt_srand(crypto_settings.dodeka_mark_seed);
    int ones = 0;
    for (int32_t i = 0; i < DODEKA_FACES; ++i)
        for (int32_t m = 0; m < DODEKA_SLOTS; ++m) {
            // The nesting is part of the check: the export draws one number per slot, all five of
            // a face before the next face, and keeps its lowest bit.
            const int mark = crt_rand() % 2;
            EXPECT_EQ(dodeka_data.marks[i][m], mark);
            ones += mark;
        }
    // Each set mark adds one notch triangle to the 120 that are always there.
    EXPECT_EQ(dodeka_object->face_count, 120 + ones);
    std::vector<std::string> first;
    for (const char* f : mesh_files) first.push_back(file(f));
    // Taken after the first export, while one object is alive. The second export builds an object
    // of the same size, so the counter comes back to this value only if the first was freed.
    const int64_t memory = mem_counter.load();
    dodeka_export();
    EXPECT_EQ(mem_counter.load(), memory) << "the earlier object is freed";
    for (size_t k = 0; k < std::size(mesh_files); ++k) EXPECT_EQ(file(mesh_files[k]), first[k]) << mesh_files[k];
}

TEST_F(DodekaTest, ShippedFilesStayByteForByte) {
    dodeka_export();
    struct Case {
        const char* name;
        size_t size;
        uint64_t print;
    } cases[] = {
        {"dodeka.obj", 6311, 16482188575981776260u},
        {"dodekaoutline.obj", 1202, 4306031549922775033u},
        {"dodekaline.obj", 7197, 11981400283626226032u},
        {"dodeka-message.obj", 785, 6855283284144157601u},
        {"dodeka-ceiling.obj", 1244, 9040681876644263726u},
    };
    for (const Case& c : cases) {
        const std::string text = file(c.name);
        uint64_t h = 1469598103934665603ull;
        // Each byte is mixed in by xor and a multiplication that wraps at 64 bits, so order counts
        // as well as content. A wanted change to a file needs a new size and a new print in the
        // table.
        for (unsigned char b : text) h = (h ^ b) * 1099511628211ull;
        EXPECT_EQ(text.size(), c.size) << c.name;
        EXPECT_EQ(h, c.print) << c.name;
        EXPECT_EQ(text.find('\r'), std::string::npos) << c.name;
    }
}

TEST_F(DodekaTest, ZeroSettingsStillBuildEveryFile) {
    // Zero settings mean mark seed 0 and two zero start digits; the walk must still have its full
    // 255 segments.
    crypto_settings = CryptoSettings{};
    mark_log();
    dodeka_export();
    for (const std::string& l : log_since_mark()) EXPECT_EQ(l.find("big big problem"), std::string::npos) << l;
    for (const char* f : mesh_files) EXPECT_FALSE(file(f).empty()) << f;
    EXPECT_EQ(count_prefix(file("dodekaline.obj"), "l "), 255);
}

// ---- key walk -------------------------------------------------------------------------------

TEST_F(DodekaTest, ThePathFollowsTheDigitsAloneAndStartsAtFaceZero) {
    std::string path;
    // The list is built before the loop first changes the setting, so its last entry is still the
    // shipped seed.
    for (uint32_t seed : {0u, 1u, 977u, crypto_settings.dodeka_mark_seed}) {
        crypto_settings.dodeka_mark_seed = seed;
        dodeka_export();
        // The first pass supplies the path that each later seed is compared with.
        if (path.empty()) path = file("dodekaline.obj");
        EXPECT_EQ(file("dodekaline.obj"), path) << seed;
    }
    const std::vector<std::string> lines = lines_of(path);
    EXPECT_EQ(count_prefix(path, "v "), DODEKA_POINTS);
    EXPECT_EQ(count_prefix(path, "l "), 255);
    // The walk starts at the centre of face 0, point 140, which OBJ counting makes 141. The first
    // segment follows the blank line after the points.
    EXPECT_EQ(lines[5 + 153], "l 141 " + std::to_string(dodeka_data.walk[1] + 1));
    const int32_t* d = dodeka_data.digits;
    EXPECT_EQ(d[0], crypto_settings.dodeka_digit_start[0]);
    EXPECT_EQ(d[1], crypto_settings.dodeka_digit_start[1]);
    // From the third digit on the digits repeat every 60 entries; the bound keeps n + 60 inside
    // the array.
    for (int32_t n = 2; n + 60 < DODEKA_WALK; ++n) EXPECT_EQ(d[n + 60], d[n]) << n;
    // Each step crosses an edge into the face that shares it.
    for (int32_t s = 0; s + 1 < DODEKA_WALK; ++s) {
        const int32_t from = dodeka_data.walk[s] - DODEKA_CENTRE, to = dodeka_data.walk[s + 1] - DODEKA_CENTRE;
        ASSERT_NE(from, to);
        // The digit modulo 5 picks the edge to cross: digit 7 gives slot 2, the edge between the
        // face's corners 2 and 3. Slot 4 wraps round to corner 0.
        const int32_t slot = d[s] % 5;
        const int32_t a = dodeka_faces_reversed[from][slot], b = dodeka_faces_reversed[from][(slot + 1) % 5];
        bool shared = false;
        for (int32_t m = 0; m < DODEKA_SLOTS; ++m)
            shared |= dodeka_faces_reversed[to][m] == b && dodeka_faces_reversed[to][(m + 1) % 5] == a;
        EXPECT_TRUE(shared) << s;
    }
}

TEST_F(DodekaTest, DigitsBelowZeroStillPickASlotOfTheFace) {
    // The walk adds its lines to this text, and set against an empty one the count below covers
    // this walk alone.
    dodeka_data.line_text.clear();
    // In C++ -7 % 5 is -2, which would point before the face's first slot, so the walk has to
    // bring a negative remainder back into 0 to 4.
    dodeka_key_walk(-7, -3);
    for (int32_t s = 1; s < DODEKA_WALK; ++s) {
        EXPECT_GE(dodeka_data.walk[s], DODEKA_CENTRE);
        EXPECT_LT(dodeka_data.walk[s], DODEKA_CENTRE + DODEKA_FACES);
    }
    EXPECT_EQ(count_prefix(dodeka_data.line_text, "l "), 255);
}

// ---- message and ceiling ----------------------------------------------------------------

TEST_F(DodekaTest, TheMessageMeshSpellsItsLettersAsHeights) {
    all_marks(0);
    const std::string message = file("dodeka-message.obj");
    EXPECT_EQ(message.size(), 785u);
    EXPECT_EQ(message, engraved_message_text(engraved_message));
    // The points form one unbroken line, each joined to the next, so 20 points need 19 segments.
    EXPECT_EQ(count_prefix(message, "v "), 20);
    EXPECT_EQ(count_prefix(message, "l "), 19);
    const std::vector<std::string> lines = lines_of(message);
    EXPECT_EQ(lines[5], "v 6.500000 0.000000 0.000000");
    EXPECT_EQ(lines[8], "v -6.500000 -10.000000 0.000000");
    EXPECT_EQ(lines[9], "v -5.500000 -8.500000 0.000000");
    EXPECT_EQ(lines[21], "v 6.500000 -4.500000 0.000000");
    EXPECT_EQ(lines[22], "v 6.500000 -5.000000 0.000000");
    EXPECT_EQ(lines[24], "v 7.500000 0.000000 0.000000");
    EXPECT_EQ(lines.back(), "l 19 20");

    // Without letters only the six frame points are left, at -0.5 and 0.5. With five header lines,
    // a blank line and five segments that makes 17 lines.
    const std::vector<std::string> empty = lines_of(engraved_message_text(""));
    const std::vector<std::string> want = {
        "v -0.500000 0.000000 0.000000", "v -0.500000 -5.000000 0.000000", "v 0.500000 -5.000000 0.000000",
        "v -0.500000 -5.000000 0.000000", "v 0.500000 -5.000000 0.000000", "v 0.500000 0.000000 0.000000"};
    ASSERT_EQ(empty.size(), 5u + 6u + 1u + 5u);
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(empty[5 + k], want[k]);
    EXPECT_EQ(empty.back(), "l 5 6");

    mark_log();
    // A has a height of its own, -10. J and the lower case z have none, so each is set at 0.5 and
    // logged, which gives the two lines counted below.
    const std::vector<std::string> odd = lines_of(engraved_message_text("AJz"));
    EXPECT_EQ(odd[8], "v -1.000000 -10.000000 0.000000");
    EXPECT_EQ(odd[9], "v 0.000000 0.500000 0.000000");
    EXPECT_EQ(odd[10], "v 1.000000 0.500000 0.000000");
    int missing = 0;
    for (const std::string& l : log_since_mark()) missing += l.find("FUCK UP LATIN") != std::string::npos;
    EXPECT_EQ(missing, 2);
}

TEST_F(DodekaTest, TheCeilingTakesItsJitterFromItsOwnSeed) {
    crt_srand(7829367);
    const int want[10] = {0, -1, 1, -1, 0, 1, -1, 0, 0, -1};
    for (int w : want) EXPECT_EQ(crt_rand() % 3 - 1, w);
    crt_srand(99);  // the ceiling seeds the generator itself
    all_marks(1);
    const std::string ceiling = file("dodeka-ceiling.obj");
    EXPECT_EQ(ceiling.size(), 1244u);
    // The meshes share this text buffer, and after a whole export it still holds the ceiling.
    EXPECT_EQ(dodeka_data.mesh_text, ceiling);
    const std::vector<std::string> lines = lines_of(ceiling);
    EXPECT_EQ(lines[0], "# dodeka-ceiling.obj");
    // Points are 0.1 apart from x = -3.3, and y is the draw divided by ten: the first three draws
    // 0, -1, 1 give 0, -0.1 and 0.1.
    EXPECT_EQ(lines[5], "v -3.300000 0.000000 0.000000");
    EXPECT_EQ(lines[6], "v -3.200000 -0.100000 0.000000");
    EXPECT_EQ(lines[7], "v -3.100000 0.100000 0.000000");
    EXPECT_EQ(count_prefix(ceiling, "v "), 32);
    EXPECT_EQ(count_prefix(ceiling, "l "), 31);
    EXPECT_EQ(lines.back(), "l 31 32");
}

// ---- writing ------------------------------------------------------------------------------

TEST_F(DodekaTest, WritersMakeTheirFolderReplaceOldFilesAndSkipOnesThatCannotBeMade) {
    ASSERT_FALSE(fs::exists(folder.path() / "dat"));
    fs::create_directories(folder.path() / "dat/crypto/dodekaline.obj");  // a folder in the file's place
    // The old file is longer than the new mesh, so leftover bytes at its end would show in the
    // size check below.
    write_bytes(folder.file("dat/crypto/dodeka.obj"), std::vector<uint8_t>(20000, 'x'));
    // A read-only file cannot be opened for writing by an ordinary user, so the writer has to
    // replace it instead of writing into it.
    chmod(folder.file("dat/crypto/dodeka.obj").c_str(), 0444);
    mark_log();
    all_marks(0);
    EXPECT_EQ(file("dodeka.obj").rfind("# dodeka.obj\n", 0), 0u);
    EXPECT_LT(file("dodeka.obj").size(), 7500u);
    int skipped = 0;
    for (const std::string& l : log_since_mark()) skipped += l.find("dodekaline.obj could not be created") != std::string::npos;
    EXPECT_EQ(skipped, 1);
    EXPECT_TRUE(fs::is_directory(folder.path() / "dat/crypto/dodekaline.obj"));
    // The export goes on after the file it could not create: the message and the ceiling must be
    // there as well.
    for (const char* f : {"dodekaoutline.obj", "dodeka-message.obj", "dodeka-ceiling.obj"})
        EXPECT_FALSE(file(f).empty()) << f;
}

TEST_F(DodekaTest, AnObjectThatCannotBeMadeLeavesTheViewDrawingNothing) {
    reset(320, 200);
    all_marks(1);
    ASSERT_NE(dodeka_object, nullptr);
    const int64_t before = mem_counter.load();
    // Set directly before the export so that the failure hits the allocation of the new object,
    // after the counter was read with the old one alive.
    alloc_mem_fail_next(1);
    all_marks(1);
    EXPECT_EQ(dodeka_object, nullptr);
    EXPECT_LT(mem_counter.load(), before) << "the old object went, the new one never came";
    EXPECT_EQ(count_prefix(file("dodeka.obj"), "f "), 180) << "the files still come";
    CryptoState s{};
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x123456u);
    // Without an object the view must return before it clears anything, so the frame keeps its
    // starting value.
    crypto_draw_dodeka_view(frame.data(), 0, s);
    EXPECT_EQ(frame, std::vector<uint32_t>(frame.size(), 0x123456u));
}

// ---- view ---------------------------------------------------------------------------------

class DodekaViewTest : public DodekaTest {
protected:
    void SetUp() override {
        DodekaTest::SetUp();
        // The screen size comes first, then the export; the centre checks below expect half of
        // 1280 and 720.
        reset(1280, 720);
        font_colour = 0x00FF00;  // labels apart from the white walk
        dodeka_export();
    }
    void TearDown() override {
        font_colour = 0xFFFFFF;
        DodekaTest::TearDown();
    }
    std::vector<uint32_t> view(int32_t reveal, int32_t rx = 0, int32_t ry = 0, int32_t rz = 0) {
        auto s = std::make_unique<CryptoState>();
        s->reveal_step = reveal;
        s->dodeka_rot_x = rx, s->dodeka_rot_y = ry, s->dodeka_rot_z = rz;
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x123456u);
        crypto_draw_dodeka_view(frame.data(), 1, *s);
        // The fourth byte is dropped here and in with_segments, so the two frames compare by
        // colour alone.
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
    // The frame of no walk with `count` walk segments drawn over it.
    std::vector<uint32_t> with_segments(std::vector<uint32_t> frame, int32_t count) {
        const uint8_t white[3] = {255, 255, 255};
        for (int32_t i = 0; i < count; ++i) {
            // The screen positions are those the last view() call worked out, so a view with the
            // same rotation must come first. Drawing the segments in walk order with the same line
            // routine then gives an identical frame.
            const Vertex3D& a = dodeka_object->vertices[dodeka_data.walk[i]];
            const Vertex3D& b = dodeka_object->vertices[dodeka_data.walk[i + 1]];
            draw_line_alpha(frame.data(), a.sx, a.sy, b.sx, b.sy, white, 255, 0);
        }
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
};

TEST_F(DodekaViewTest, NoRevealShowsGreyFacesAndLabelsOnly) {
    const std::vector<uint32_t> frame = view(0);
    int grey = 0, labels = 0, other = 0;
    for (uint32_t p : frame) {
        const uint32_t r = p >> 16, g = p >> 8 & 255, b = p & 255;
        if (p == 0x00FF00) ++labels;
        else if (r == g && g == b && r < 255) grey += p != 0;
        else ++other;
    }
    EXPECT_GT(labels, 0);
    EXPECT_EQ(other, 0);
    // The object sits at the screen's centre.
    EXPECT_EQ(dodeka_object->vertices[DODEKA_CENTRE].sx, 640);
    EXPECT_NEAR(dodeka_object->vertices[DODEKA_CENTRE].sy, 360, 1);
    EXPECT_GT(grey, 0);
}

TEST_F(DodekaViewTest, TheRevealStepDrawsThatManyWalkSegments) {
    const std::vector<uint32_t> none = view(0);
    struct Case {
        // Steps outside the walk are limited: 300 draws all 255 segments and -4 draws none.
        int32_t reveal, segments;
    } cases[] = {{1, 1}, {2, 2}, {255, 255}, {300, 255}, {-4, 0}};
    for (const Case& c : cases) EXPECT_EQ(view(c.reveal), with_segments(none, c.segments)) << c.reveal;
    EXPECT_NE(view(1), none);
}

TEST_F(DodekaViewTest, FacesFillWithTheGreyOfTheirNumberAndLabelTheirPoints) {
    Vertex3D corners[3] = {};
    // One point of each kind: 7 is labelled with its own number, 60 gets no label, and 143 shows
    // 3, its distance from the first face centre at 140.
    const int32_t numbers[3] = {7, 60, 143};
    const int32_t at[3][2] = {{100, 100}, {300, 120}, {180, 300}};
    for (int k = 0; k < 3; ++k) corners[k].index = numbers[k], corners[k].sx = at[k][0], corners[k].sy = at[k][1];
    Face3D face{};
    for (int k = 0; k < 3; ++k) face.v[k] = &corners[k];
    face.index = 300;  // 300 mod 255
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0);
    crypto_dodeka_face_fill(frame.data(), 1, &face);
    std::vector<uint32_t> want(frame.size(), 0);
    // 300 mod 255 is 45, or 0x2D, used for all three colours.
    const uint8_t grey[3] = {45, 45, 45};
    triangle_fill(want.data(), 1, &face, grey);
    font_print(want.data(), 100, 100, 0, "7");
    font_print(want.data(), 180, 300, 0, "3");
    EXPECT_EQ(frame, want);
    // This pixel lies inside the triangle and clear of the labels, so two equally empty frames
    // cannot pass.
    EXPECT_EQ(frame[size_t(180) * screen_width + 190] & 0xFFFFFF, 0x2D2D2Du);
}

// At depth 5000 the unit mesh projects to a few pixels round the centre, under its labels.
TEST_F(DodekaViewTest, GoldenFramesOfTheShippedMarks) {
    // Each number stands for a whole frame: no walk, the full walk, and 40 segments on a turned
    // mesh. A mismatch tells only that some pixel changed; the tests above help to find which
    // part.
    EXPECT_EQ(frame_print(view(0)), 2672242006535771716u);
    EXPECT_EQ(frame_print(view(255)), 15008999454756572952u);
    EXPECT_EQ(frame_print(view(40, 100, 300, 700)), 5238118539942556580u);
}

}  // namespace
