// 3DS files: the chunk walk, the staged meshes, the messages of a failed walk, and files
// that claim more than they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "gfx/model3d/model3ds_local.h"
#include "tests/gfx/model3d_fixture.h"
#include "tools-host/modelwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in the order given. Nested calls of this and C() build whole files, so a chunk's
// size follows from its body and no test has to count bytes by hand.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The size stored in the header covers the 6 header bytes too: a vertex list of three points has a
// body of 2 + 36 bytes and a size of 44.
Bytes C(uint16_t id, const Bytes& body) { return model3ds_chunk(id, body); }
Bytes u16(uint32_t v) {
    Bytes b;
    model_put_u16(b, v);
    return b;
}
Bytes u32(uint32_t v) {
    Bytes b;
    model_put_u32(b, v);
    return b;
}
Bytes floats(std::initializer_list<float> values) {
    Bytes b;
    for (float f : values) model_put_f32(b, f);
    return b;
}
// The + 1 keeps the terminating zero, which is what ends a name inside a chunk.
Bytes name(const char* text) { return Bytes(text, text + std::strlen(text) + 1); }

// The count is derived from the floats, so it is right by construction. Tests that need a wrong
// count build the chunk by hand with C(0x4110, ...).
Bytes vertex_list(std::initializer_list<float> xyz) { return C(0x4110, cat({u16(uint32_t(xyz.size() / 3)), floats(xyz)})); }
// Children go inside the face chunk, after the faces. The corners {0, 1, 2, 2, 1, 0} give a count
// of 2 and a body of 2 + 2 * 8 bytes.
Bytes face_list(std::initializer_list<uint16_t> abc, const Bytes& children = {}) {
    Bytes body = u16(uint32_t(abc.size() / 3));
    int k = 0;
    for (uint16_t i : abc) {
        model_put_u16(body, i);
        // A face is four 16-bit words, three corners and a flag word, so a 0 follows each third
        // corner.
        if (++k % 3 == 0) model_put_u16(body, 0);
    }
    return C(0x4120, cat({body, children}));
}
// Takes 66 bytes without `extra`: a header of 6, 44 for the vertex list and 16 for the face list.
// `extra` stands after both lists, so its chunks find the vertices and faces already staged.
Bytes triangle_mesh(const Bytes& extra = {}) {
    return C(0x4100, cat({vertex_list({1, 2, 3, 4, 5, 6, 7, 8, 9}), face_list({0, 1, 2}), extra}));
}
Bytes object_block(const char* object_name, const Bytes& children) { return C(0x4000, cat({name(object_name), children})); }
// The byte positions in the expected messages follow from this layout: main header at 0, version
// chunk at 6, editor chunk at 16, its first child at 22. With an object named "box" the mesh chunk
// is at 32, its vertex list at 38 and, after three vertices, the next chunk at 82.
Bytes file_of(const Bytes& editor_children, const Bytes& main_extra = {}) {
    return C(0x4D4D, cat({C(0x0002, u32(3)), C(0x3D3D, editor_children), main_extra}));
}

// What one load gave back. The objects themselves stay in the caller's guard, which releases them.
struct Loaded {
    int result;
    int32_t objects;
    std::vector<std::string> log;
};

// Loads the bytes as the pack entry "models\test.3ds" from a fresh pack.
Loaded load_bytes(const Bytes& bytes, ModelGuard& guard, std::vector<DatapackInput> more = {}) {
    // The tested file goes in front, so the entries of `more` come after it in the list given to
    // the pack.
    more.insert(more.begin(), DatapackInput{"models\\test.3ds", bytes, true});
    // The pack lives only until this function returns, while the tests read the model afterwards,
    // so a loaded model must not depend on the pack still being there.
    PackFolder pack(more);
    // Counted after the pack is made, so lines logged while making it stay out of the result.
    const size_t before = log_count();
    const int result = model3ds_load("models\\test.3ds", guard.model);
    return {result, guard.model.object_count, logged_since(before)};
}

const std::vector<std::string> NO_LINES;
// The walk's fixed lines, then the one that names the file and its fault.
std::vector<std::string> walk_failure(const char* first, int containers, const std::string& reason) {
    // `first` is the line of the chunk that failed. Each container still open around it then adds
    // one "error 3" line on the way out: a fault directly inside a mesh gives 4, for main, editor,
    // object and mesh chunk.
    std::vector<std::string> lines{first};
    for (int k = 0; k < containers; ++k) lines.push_back("3DS ChunkReader error 3");
    lines.push_back("error loading 3ds");
    lines.push_back("3DS models\\test.3ds: refused: " + reason);
    return lines;
}
// A walk that ends without a fault but stages no mesh gets these two lines instead of those of
// walk_failure.
const std::vector<std::string> NO_MESH{"0 error loading 3ds", "3DS models\\test.3ds: no mesh in the file"};

// Each row is a whole file with the number of objects and the exact log expected. The first rows
// are well-formed files whose other chunks must be passed over without a line; the later ones
// break the walk at different depths, which shows in the number of container lines.
TEST(Model3dsLoad, ObjectCountsAndLogSequences) {
    const Bytes light = object_block("lamp", C(0x4600, cat({floats({1, 2, 3}), C(0x4610, floats({1, 2, 3, 4, 5}))})));
    const Bytes camera = object_block("eye", C(0x4700, floats({0, 0, 0, 1, 1, 1, 0, 45})));
    const Bytes material = C(0xAFFF, cat({C(0xA000, name("steel")), C(0xA010, C(0x0011, {255, 128, 0})), C(0xA100, u16(3))}));
    const Bytes keyframer = C(0xB000, cat({C(0xB008, u32(0)), C(0xB002, cat({C(0xB010, cat({name("box"), u32(0), u16(0)})), C(0xB030, u16(1))}))}));
    const Bytes unknown = C(0x1234, {9, 9, 9, 9, 9});
    // Id 0x0010 with a size of 0, less than the header itself takes. Stepping on by that size
    // would stay at the same byte, so the walk has to refuse it.
    const Bytes zero_size = {0x10, 0x00, 0, 0, 0, 0};
    const Bytes whole = file_of(object_block("box", triangle_mesh()));
    // The vertex list starts at byte 38 and claims 44 bytes. Cutting at 50 leaves 12 of them: its
    // header and 6 bytes of its body.
    const Bytes cut(whole.begin(), whole.begin() + 50);  // 6 bytes into the vertices
    struct Case {
        const char* what;
        Bytes file;
        int32_t objects;
        std::vector<std::string> log;
    } cases[] = {
        {"mesh, light and camera", file_of(cat({object_block("box", triangle_mesh()), light, camera})), 1, NO_LINES},
        {"two meshes", file_of(cat({object_block("a", triangle_mesh()), object_block("b", triangle_mesh())})), 2, NO_LINES},
        {"materials and keyframer only", file_of(material, keyframer), 0, NO_MESH},
        {"unknown chunks anywhere", file_of(cat({unknown, object_block("box", triangle_mesh(unknown)), unknown}), unknown), 1, NO_LINES},
        {"a chunk of size 0 in a mesh", file_of(object_block("box", triangle_mesh(zero_size))), 0, walk_failure("234234", 4, "a chunk of size 0 at byte 98")},
        {"cut inside the vertex list", cut, 0,
         walk_failure("3DS ChunkReader error 2", 4,
                      "chunk \"Vertex list\" (0x4110) at byte 38 reaches past the end of the file (44 bytes, 12 left): "
                      "the file is cut short")},
        {"main chunk longer than the file", cat({Bytes{0x4d, 0x4d, 0xff, 0xff, 0, 0}, C(0x3D3D, object_block("box", triangle_mesh()))}),
         0, walk_failure("3DS ChunkReader error 1", 1, "its chunks reach past the end of the file (byte 65535 of 88): the file is cut short")},
        {"a name that never ends", C(0x4D4D, C(0x3D3D, C(0x4000, {'b', 'o', 'x'}))), 0,
         walk_failure("3DS ChunkReader error 2", 2, "the file ends inside chunk \"Object Block\" (0x4000) at byte 12: it is cut short")},
        {"an empty file", {}, 0, NO_MESH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelGuard guard;
        const Loaded got = load_bytes(c.file, guard);
        // The result is 1 for refused files as well: it says that the file was found and read, not
        // that it held a model. Callers have to look at the object count.
        EXPECT_EQ(got.result, 1);
        EXPECT_EQ(got.objects, c.objects);
        EXPECT_EQ(got.log, c.log);
        EXPECT_STREQ(guard.model.name, "models\\test.3ds");
    }
}

TEST(Model3dsLoad, MeshContents) {
    // Vertex (1, 2, 3) becomes x 1, y 3, z 2; mapping pairs out of bounds are dropped without
    // taking a vertex, signs are dropped.
    const Bytes mapping = C(0x4140, cat({u16(4), floats({-0.25f, 0.5f, 2000000, 0, 0.25f, 0.75f, 0.5f, 0.5f})}));
    // The second mesh has two face lists, the first with one face and the second with two, so the
    // counts checked below tell which of them was kept.
    const Bytes file = file_of(cat({object_block("a", triangle_mesh(mapping)),
                                    object_block("b", C(0x4100, cat({vertex_list({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}),
                                                                     face_list({0, 1, 2}), face_list({3, 2, 1, 0, 1, 3})})))}));
    ModelGuard guard;
    const Loaded got = load_bytes(file, guard);
    ASSERT_EQ(got.objects, 2);
    const Object3D& a = guard.model.objects[0];
    EXPECT_EQ(a.vertices[0].x, 1);
    EXPECT_EQ(a.vertices[0].y, 3);
    EXPECT_EQ(a.vertices[0].z, 2);
    EXPECT_EQ(a.vertices[0].u, 0.25f);
    EXPECT_EQ(a.vertices[0].v, 0.5f);
    // The pair (2000000, 0) was dropped, so the third pair of the list lands on vertex 1 and the
    // fourth on vertex 2.
    EXPECT_EQ(a.vertices[1].u, 0.25f);
    EXPECT_EQ(a.vertices[1].v, 0.75f);
    EXPECT_EQ(a.vertices[2].u, 0.5f);
    // Each face's normal is stored as a vertex behind the mesh's own, so one face makes 3 + 1 and
    // normal 0 is vertices[3].
    EXPECT_EQ(a.vertex_count, 3 + 1);
    EXPECT_EQ(a.faces[0].normal, &a.vertices[3]);
    // A second face list of a mesh replaces the first.
    const Object3D& b = guard.model.objects[1];
    EXPECT_EQ(b.face_count, 2);
    EXPECT_EQ(b.vertex_count, 4 + 2);
    // Corner 3 comes first in the second face list; the replaced list would have put vertex 0
    // here.
    EXPECT_EQ(b.faces[0].v[0], &b.vertices[3]);
    // Normals follow the 4 mesh vertices in face order, so face 1 has number 4 + 1.
    EXPECT_EQ(b.faces[1].normal, &b.vertices[5]);
    EXPECT_EQ(b.faces[1].normal->is_normal, 1);
}

// Every row is loaded twice, whole and one byte short. Together the two loads pin down the exact
// number of bytes a handler reads: the first fails if it reads more, the second passes if it reads
// less.
TEST(Model3dsLoad, ChunkHandlersReadTheirLayout) {
    // Each track or chunk stands last in the file, so a handler that read one byte too many
    // would fail; the same chunk one byte short must fail.
    auto key = [](uint16_t flags, int floats_after) {
        // Six bytes come before the floats: two words and then the flags. The flags decide how
        // many extra floats stand before the three values, one for each bit set in the rows below.
        Bytes k = cat({u16(5), u16(0), u16(flags)});
        for (int i = 0; i < floats_after; ++i) model_put_f32(k, 0.5f);
        return cat({k, floats({1, 2, 3})});
    };
    // 14 bytes, the last four of them the key count. Only its low 16 bits count: 65537 is 0x10001
    // and reads as 1, which the row with a single key relies on.
    auto track_header = [](uint32_t keys) { return cat({u16(0), u32(0), u32(0), u32(keys)}); };
    struct Case {
        const char* what;
        Bytes chunk;
    } cases[] = {
        {"spline flags 3: two floats", C(0xB020, cat({track_header(1), key(0x0003, 2)}))},
        {"spline flags 0x8000: one float", C(0xB020, cat({track_header(1), key(0x8000, 1)}))},
        {"65537 keys read as one", C(0xB022, cat({track_header(65537), key(0, 0)}))},
        {"rotation key of 16 bytes", C(0xB021, cat({track_header(1), u16(0), u16(0), u16(0), floats({1, 2, 3, 4})}))},
        {"morph key is a name", C(0xB026, cat({track_header(1), u16(0), u16(0), u16(0), name("shape")}))},
        {"hide track", C(0xB029, cat({track_header(2), u16(0), u32(0), u16(0), u32(0)}))},
        {"box map: six names", C(0x4190, cat({name("a"), name("b"), name("c"), name("d"), name("e"), name("f")}))},
        {"face material", C(0x4130, cat({name("steel"), u16(2), u16(0), u16(1)}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ModelGuard guard;
            // The chunk goes into the keyframer at the end of the main chunk, so nothing follows
            // it and one byte too many is past the end of the file.
            const Loaded whole = load_bytes(file_of(object_block("box", triangle_mesh()), C(0xB000, c.chunk)), guard);
            EXPECT_EQ(whole.objects, 1);
            EXPECT_EQ(whole.log, NO_LINES);
        }
        Bytes short_chunk(c.chunk.begin(), c.chunk.end() - 1);
        // Bytes 0 and 1 are the id, and byte 2 is the low byte of the size. With the size lowered
        // too, the chunk fits its file, and the fault comes from the handler running out of bytes
        // rather than from the size check.
        short_chunk[2] = uint8_t(short_chunk.size());  // sizes here stay below 256
        ModelGuard guard;
        const Loaded cut = load_bytes(file_of(object_block("box", triangle_mesh()), C(0xB000, short_chunk)), guard);
        EXPECT_EQ(cut.objects, 0);
        // One line for the chunk, two for the main and keyframer containers, then the two closing
        // lines. An assertion, because cut.log[4] is read below.
        ASSERT_EQ(cut.log.size(), 5u);
        const std::vector<std::string> fixed = walk_failure("3DS ChunkReader error 2", 2, "");
        // The reason names the chunk and its position and so differs from row to row. Only the
        // four fixed lines are compared whole; the fifth is checked by its start and its end.
        EXPECT_EQ(std::vector<std::string>(cut.log.begin(), cut.log.begin() + 4),
                  std::vector<std::string>(fixed.begin(), fixed.begin() + 4));
        EXPECT_TRUE(cut.log[4].starts_with("3DS models\\test.3ds: refused: the file ends inside chunk \"")) << cut.log[4];
        EXPECT_TRUE(cut.log[4].ends_with(": it is cut short")) << cut.log[4];
    }

    // Chunks that read nothing never fail, whatever they hold.
    for (uint16_t id : {0x4165, 0x4170, 0x7001}) {
        ModelGuard guard;
        // Each id is tried with three bytes inside a mesh and with an empty body in the main
        // chunk.
        const Loaded got = load_bytes(file_of(object_block("box", triangle_mesh(C(id, {1, 2, 3}))), C(id, {})), guard);
        EXPECT_EQ(got.objects, 1);
        EXPECT_EQ(got.log, NO_LINES);
    }

    // Smoothing groups: as many entries as the last face list had faces, even past the
    // chunk's end; the next chunk is still found by the size.
    const Bytes mapping = C(0x4140, cat({u16(1), floats({0.5f, 0.5f})}));
    // The face list has two faces, so two entries of 4 bytes are read from a chunk that holds one.
    // The second read runs into the mapping chunk's header, and the u of 0.5 below shows that the
    // walk still found that chunk at its proper start.
    const Bytes mesh = C(0x4100, cat({vertex_list({1, 2, 3, 4, 5, 6, 7, 8, 9}), face_list({0, 1, 2, 2, 1, 0}), C(0x4150, u32(0)), mapping}));
    ModelGuard guard;
    const Loaded got = load_bytes(file_of(object_block("box", mesh)), guard);
    ASSERT_EQ(got.objects, 1);
    EXPECT_EQ(guard.model.objects[0].vertices[0].u, 0.5f);
}

// What the format cannot say but a file can claim: each is refused with the walk's messages
// and builds nothing.
TEST(Model3dsLoad, UntrustedCountsAndIndicesAreRefused) {
    Bytes many_meshes;
    // The meshes stand directly in the editor chunk, without an object block, so only three
    // containers are open when the one past the limit of 100 is refused.
    for (int k = 0; k < 120; ++k) many_meshes = cat({many_meshes, C(0x4100, vertex_list({0, 0, 0}))});
    Bytes nested = object_block("box", triangle_mesh());
    // Wraps a good object in 200 editor chunks, one inside the other, far past the limit of 64
    // levels. The sizes are all right, so only the depth can refuse the file.
    for (int k = 0; k < 200; ++k) nested = C(0x3D3D, nested);
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> log;
    } cases[] = {
        {"corner index at the vertex count",
         file_of(object_block("box", C(0x4100, cat({vertex_list({1, 2, 3, 4, 5, 6, 7, 8, 9}), face_list({0, 1, 3})})))),
         walk_failure("3DS ChunkReader error 2", 4, "a face corner beyond its mesh's 3 vertices")},
        {"faces before any vertex list", file_of(object_block("box", C(0x4100, face_list({0, 0, 0})))),
         walk_failure("3DS ChunkReader error 2", 4, "a face list before any vertex list")},
        {"mapping before any vertex list", file_of(C(0x4140, cat({u16(1), floats({0, 0})}))),
         walk_failure("3DS ChunkReader error 2", 2, "a mapping list before any vertex list")},
        {"120 objects", file_of(many_meshes),
         walk_failure("3DS ChunkReader error 2", 3, "more than 100 objects (at most 100 are read)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelGuard guard;
        // A second entry after the file gives a reader that ignores the entry's end bytes
        // to read on into.
        const Loaded got = load_bytes(c.file, guard, {{"models\\after.bin", Bytes(4096, 0x41), true}});
        EXPECT_EQ(got.result, 1);
        EXPECT_EQ(got.objects, 0);
        EXPECT_EQ(got.log, c.log);
    }
    ModelGuard guard;
    const Loaded deep = load_bytes(file_of(nested), guard);
    EXPECT_EQ(deep.objects, 0);
    // back() on an empty vector is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(deep.log.empty());
    EXPECT_EQ(deep.log.back(), "3DS models\\test.3ds: refused: chunks nested deeper than 64 levels");
    // The line about the depth is looked for anywhere, since the container lines of the levels
    // left come after it.
    EXPECT_NE(std::find(deep.log.begin(), deep.log.end(), "3DS chunks nested too deep"), deep.log.end());
}

// A count that claims more items than its chunk holds reads what the chunk holds, with a
// line; the chunks after it are read as chunks.
TEST(Model3dsLoad, CountsPastTheirChunkAreCutToTheChunk) {
    // Eight points, used with a count of 10. The face with corner 7 needs the last of them, so
    // reading fewer than the chunk holds would get the file refused.
    const Bytes eight = floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1});
    const Bytes three = vertex_list({1, 2, 3, 4, 5, 6, 7, 8, 9});
    struct Case {
        const char* what;
        Bytes mesh;
        int32_t vertices, faces;  // staged
        float u1;                 // vertex 1's u
        std::string line;
    } cases[] = {
        {"10 vertices in a chunk of 8", cat({C(0x4110, cat({u16(10), eight})), face_list({0, 1, 7})}), 8, 1, 0,
         "the vertex list at byte 38 counts 10 vertices, its chunk holds 8: 8 read"},
        {"5 faces in a chunk of 1", cat({three, C(0x4120, cat({u16(5), u16(0), u16(1), u16(2), u16(0)})), face_list({2, 1, 0})}), 3,
         3, 0, "the face list at byte 82 counts 5 faces, its chunk holds 1: 1 read"},
        {"3 pairs in a chunk of 1", cat({three, C(0x4140, cat({u16(3), floats({0.5f, 0.5f})})), C(0x4140, cat({u16(2), floats({0.25f, 0, 0.75f, 0})}))}),
         3, 0, 0.75f, "the mapping list at byte 82 counts 3 pairs, its chunk holds 1: 1 read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelGuard guard;
        // In the rows with a second list, that list stands right behind the cut one. It is found
        // only if the walk goes on at the chunk's end and not where the claimed count would lead.
        // The second mapping list starts again at vertex 0, so vertex 1 gets u 0.75.
        const Loaded got = load_bytes(file_of(object_block("box", C(0x4100, c.mesh))), guard);
        ASSERT_EQ(got.objects, 1);
        EXPECT_EQ(got.log, std::vector<std::string>{"3DS models\\test.3ds: " + c.line});
        const Object3D& object = guard.model.objects[0];
        EXPECT_EQ(object.face_count, c.faces == 3 ? 1 : c.faces);
        // One normal for each face is added to the staged vertices: 8 + 1, 3 + 1 and 3 + 0 for the
        // three rows.
        EXPECT_EQ(object.vertex_count, c.vertices + object.face_count);
        EXPECT_EQ(object.vertices[1].u, c.u1);
    }
}

// The viewer loads one file into a record per slot and copy: its faults are said once, and
// again when another file came between.
TEST(Model3dsLoad, OneFaultyFileLoadedManyTimesLogsItsLinesOnce) {
    // The face list fails inside four containers, which gives the four "error 3" lines below.
    const Bytes bad = file_of(object_block("box", C(0x4100, face_list({0, 0, 0}))));
    PackFolder pack({{"bad.3ds", bad, true}, {"other.3ds", C(0x4D4D, C(0x0002, u32(3))), true}});
    const std::vector<std::string> lines = {"3DS ChunkReader error 2", "3DS ChunkReader error 3", "3DS ChunkReader error 3",
                                            "3DS ChunkReader error 3", "3DS ChunkReader error 3", "error loading 3ds",
                                            "3DS bad.3ds: refused: a face list before any vertex list"};
    size_t before = log_count();
    for (int k = 0; k < 36; ++k) {
        // A fresh record each round, so the repeated lines can't be held back by anything kept in
        // the model.
        ModelGuard guard;
        model3ds_load("bad.3ds", guard.model);
    }
    EXPECT_EQ(logged_since(before), lines);
    ModelGuard guard;
    model3ds_load("other.3ds", guard.model);
    // Counted again after the other file's load, so that file's own lines stay out of the
    // comparison.
    before = log_count();
    model3ds_load("bad.3ds", guard.model);
    EXPECT_EQ(logged_since(before), lines);
}

// The names the reader reads over reach standard output as they are read.
TEST(Model3dsLoad, NamesAreEchoedToStandardOutput) {
    const Bytes material = C(0xAFFF, C(0xA000, name("steel")));
    // The second object's name holds an escape character, which must come out as "?" so that a
    // name in a file can't send control sequences to a terminal.
    const Bytes bytes = file_of(cat({material, object_block("box", triangle_mesh()), object_block("b\x1b[2J", triangle_mesh())}));
    ModelGuard guard;
    testing::internal::CaptureStdout();
    const Loaded got = load_bytes(bytes, guard);
    // Pushes out text still held in the stdio buffer before the captured output is read.
    std::fflush(stdout);
    // The names come in file order with nothing between them: "steel", "box", "b?[2J".
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "steelboxb?[2J");
    EXPECT_EQ(got.objects, 2);
}

// The build's pack writer stores a model with bytes after its main chunk so that the reader
// reads it in place.
TEST(Model3dsLoad, ModelWithTrailingBytesLoadsFromAPackTheWriterMade) {
    const Bytes bytes = cat({file_of(object_block("box", triangle_mesh())), Bytes(9, 0)});
    const std::string entry = "3dview\\trailing.3ds";
    ASSERT_TRUE(datapack_stored_raw(entry, bytes));
    // The flag comes from the same function the pack writer asks, so the entry is stored here as a
    // build would store it.
    PackFolder pack({{entry, bytes, datapack_stored_raw(entry, bytes)}});
    ModelGuard guard;
    const size_t before = log_count();
    EXPECT_EQ(model3ds_load(entry.c_str(), guard.model), 1);
    EXPECT_EQ(guard.model.object_count, 1);
    EXPECT_EQ(logged_since(before), std::vector<std::string>{"3DS 3dview\\trailing.3ds: the 9 bytes after its main chunk are ignored"});
}

TEST(Model3dsLoad, FailedLoadKeepsTheModelsObjects) {
    // The six zero bytes in the bad file read as a chunk of size 0 behind a complete mesh, so the
    // walk fails when there is already something staged.
    PackFolder pack({{"good.3ds", file_of(object_block("box", triangle_mesh())), true},
                     {"bad.3ds", file_of(object_block("box", triangle_mesh({0, 0, 0, 0, 0, 0}))), true}});
    ModelGuard guard;
    ASSERT_EQ(model3ds_load("good.3ds", guard.model), 1);
    Object3D* before = guard.model.objects;
    EXPECT_EQ(model3ds_load("bad.3ds", guard.model), 1);
    // The same pointer, not just an equal count: a refused load must neither free nor rebuild what
    // the record held. The name does change to that of the file tried last.
    EXPECT_EQ(guard.model.objects, before);
    EXPECT_EQ(guard.model.object_count, 1);
    EXPECT_STREQ(guard.model.name, "bad.3ds");
}

TEST(Model3dsLoad, DiskFallbackAndMissingFile) {
    // The pack holds only an unrelated entry, so the model names below are not found in it and the
    // loader turns to the dat folder.
    PackFolder pack({{"other.bin", {1}, true}});
    write_bytes((pack.path() / "dat/models/disk.3ds").string(), file_of(object_block("box", triangle_mesh())));
    ModelGuard guard;
    size_t before = log_count();
    EXPECT_EQ(model3ds_load("models\\disk.3ds", guard.model), 1);
    EXPECT_EQ(guard.model.object_count, 1);
    EXPECT_EQ(logged_since(before),
              std::vector<std::string>{"Datapack 3ds not found: models\\disk.3ds: read from dat/models/disk.3ds on disk"});
    // The viewer loads one model into many records: where it comes from is said once.
    ModelGuard again;
    before = log_count();
    // Written with other capitals, the name still counts as the same file, so the line about its
    // origin isn't repeated.
    EXPECT_EQ(model3ds_load("MODELS\\Disk.3ds", again.model), 1);
    EXPECT_EQ(again.model.object_count, 1);
    EXPECT_EQ(logged_since(before), std::vector<std::string>{});

    // A model copied in under capitals, folder and all, is read by its lower-case name.
    write_bytes((pack.path() / "dat/Mine/Boxes.3DS").string(), file_of(object_block("box", triangle_mesh())));
    ModelGuard capitals;
    EXPECT_EQ(model3ds_load("mine\\boxes.3ds", capitals.model), 1);
    EXPECT_EQ(capitals.model.object_count, 1);

    // Needs no guard, because a load that finds no file leaves `objects` null.
    Model3D missing{};
    before = log_count();
    // A file found neither in the pack nor on disk gives 0, unlike a refused file, which gives 1.
    EXPECT_EQ(model3ds_load("models\\nowhere.3ds", missing), 0);
    EXPECT_EQ(logged_since(before), (std::vector<std::string>{"Datapack 3ds not found: models\\nowhere.3ds",
                                                              "3DS model fileread error models\\nowhere.3ds"}));
    EXPECT_EQ(missing.objects, nullptr);
    EXPECT_STREQ(missing.name, "models\\nowhere.3ds");
}

TEST(Model3dsLoad, FailedMemoryBuildsNothing) {
    PackFolder pack({{"two.3ds", file_of(cat({object_block("a", triangle_mesh()), object_block("b", triangle_mesh())})), true}});
    const int64_t held = mem_counter.load();
    // Fails the first allocation, then the second and so on, until a load needs fewer than `nth`
    // and succeeds.
    for (int nth = 1; nth < 32; ++nth) {
        SCOPED_TRACE(nth);
        Model3D m{};
        alloc_mem_fail_nth(nth);
        const size_t before = log_count();
        EXPECT_EQ(model3ds_load("two.3ds", m), 1);
        // Switched off before the checks, so that their own allocations can't be the ones to fail.
        alloc_mem_fail_nth(0);
        // The result is 1 either way, so only the objects tell whether the load got through.
        if (m.objects) {
            model3d_free(m);
            EXPECT_EQ(mem_counter.load(), held);
            break;
        }
        const std::vector<std::string> lines = logged_since(before);
        // Keeps the end() - 2 below inside the vector.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
                  (std::vector<std::string>{"error loading 3ds", "3DS two.3ds: refused: out of memory"}));
        EXPECT_EQ(mem_counter.load(), held);
    }
}

TEST(Model3dsLoad, ChunkTableAndWireEdges) {
    EXPECT_EQ(model3ds_chunk_find(0x4D4D), 9);
    EXPECT_EQ(model3ds_chunk_find(0xB024), 79);
    EXPECT_EQ(model3ds_chunk_find(0xFFFF), -1);
    // The table has one more entry behind its counted rows. Its id doesn't fit in 16 bits, so no
    // chunk id in a file can equal it.
    EXPECT_EQ(model3ds_chunk_table[CHUNK_TABLE_ROWS].id, 0xFFFFFFFFu);
    int containers_with_handler = 0;
    for (int row = 0; row < CHUNK_TABLE_ROWS; ++row) {
        // If two rows had the same id, the lookup could give only one of them, and the check would
        // fail for the other.
        EXPECT_EQ(model3ds_chunk_find(uint16_t(model3ds_chunk_table[row].id)), row);  // every id once
        containers_with_handler += model3ds_chunk_table[row].container && model3ds_chunk_table[row].handler;
    }
    EXPECT_EQ(containers_with_handler, 3);

    // The edge list is shared by the whole program and may already hold edges, so the counts are
    // compared with this start.
    const int32_t start = wire_edge_count;
    wire_edge_add(-5, 9);
    wire_edge_add(-5, 9);
    wire_edge_add(9, -5);
    // The repeated edge adds nothing, but the same edge the other way round counts as a new one:
    // three calls, two entries.
    EXPECT_EQ(wire_edge_count, start + 2);
    // The first number differs in each round, so each pair is new. A repeated pair would not raise
    // the count, and the loop would not end.
    for (int32_t k = 0; wire_edge_count < WIRE_EDGE_CAPACITY; ++k) wire_edge_add(1000000 + k, k);
    wire_edge_add(-1, -1);
    EXPECT_EQ(wire_edge_count, WIRE_EDGE_CAPACITY);
    // The edge added to the full list was dropped and did not overwrite the last entry.
    EXPECT_NE(wire_edges[WIRE_EDGE_CAPACITY - 1][0], -1);
}

}  // namespace
