// Curves: evaluation at and between control points, measuring, resampling, smoothing,
// containment, the text files and the tube's geometry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/log.h"
#include "framework_fixture.h"
#include "show/curve.h"

namespace {
// `count` is kept apart from the vector, so it has to be raised with each point. Every point also
// gets a radius of 0.5, held in x; the first member of a TaggedVec3 is its state.
Curve curve_of(std::initializer_list<TaggedVec3> points, bool closed = true) {
    Curve c;
    c.closed = closed;
    for (const TaggedVec3& p : points) {
        c.points.push_back(p);
        c.radii.push_back({1, 0.5f, 0, 0});
        ++c.count;
    }
    return c;
}

// A unit square in the xy plane. Its three sides from point to point measure 3, and 4 with the
// closing side.
Curve square() { return curve_of({{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 0, 1, 0}}); }

// Whole parameters stand for control points and fractions for places between them: 1.5 lies
// between points 1 and 2.
TaggedVec3 at(const Curve& c, float t) {
    TaggedVec3 out{1, 0, 0, 0};
    curve_point_at(c, t, out);
    return out;
}

// Binary mode keeps the carriage returns, which the save test compares.
std::string read_all(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// `open` is back at zero when each strip begun was ended. `vertices` has one count per strip,
// while xs and ys run on through all strips: with ten vertices a strip, the third starts at index
// 20. A strip must be begun before its first vertex, since the count goes to the last entry.
struct CountingSink final : TubeSink {
    int strips = 0, open = 0;
    std::vector<int> vertices;
    std::vector<float> xs, ys;
    void begin_strip() override { ++strips, ++open, vertices.push_back(0); }
    void normal(float, float, float) override {}
    void vertex(float x, float y, float) override { ++vertices.back(), xs.push_back(x), ys.push_back(y); }
    void end_strip() override { --open; }
};
}  // namespace

TEST(Curve, PassesThroughItsControlPointsAndWrapsWhenClosed) {
    const Curve c = curve_of({{1, 0, 0, 0}, {1, 2, 1, 0}, {1, 3, -1, 2}, {1, -1, 4, 1}});
    for (int i = 0; i < 4; ++i) {
        const TaggedVec3 p = at(c, static_cast<float>(i));
        EXPECT_FLOAT_EQ(p.x, c.points[i].x) << i;
        EXPECT_FLOAT_EQ(p.y, c.points[i].y) << i;
    }
    // Between point 3 and point 0, with the tangents of the neighbours across the wrap.
    const float f = 0.5f, pb = c.points[3].x, pd = c.points[0].x;
    // The tangent at a point is half the difference of its two neighbours: (0 - 3) / 2 = -1.5 at
    // point 3 and (2 + 1) / 2 = 1.5 at point 0. The sum at the middle is then -0.5 - 0.1875 -
    // 0.1875 = -0.875.
    const float m0 = (c.points[0].x - c.points[2].x) * 0.5f, m1 = (c.points[1].x - c.points[3].x) * 0.5f;
    const float hermite = (2 * f * f * f - 3 * f * f + 1) * pb + (f * f * f - 2 * f * f + f) * m0 +
                          (-2 * f * f * f + 3 * f * f) * pd + (f * f * f - f * f) * m1;
    EXPECT_NEAR(at(c, 3.5f).x, hermite, 1e-5f);
}

TEST(Curve, OpenEndsTakeTheWholeEndPoint) {
    // Only the first point has state 7, so finding 7 shows that the whole point was taken, not
    // just its coordinates.
    Curve c = curve_of({{7, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 0, 0}}, false);
    const TaggedVec3 before = at(c, -1.0f);
    EXPECT_EQ(before.state, 7);
    EXPECT_EQ(at(c, 5.0f).x, 3.0f);
    // Point 3 has y = 0, so another y at 3.5 shows that the curve still moves after its last
    // point. It is back on that point at 4 and stays there beyond.
    EXPECT_NE(at(c, 3.5f).y, 0.0f);
    EXPECT_FLOAT_EQ(at(c, 4.0f).x, 3.0f);
}

TEST(Curve, ParametersNearTheEndsResolveOnlyToSinglePrecision) {
    Curve c;
    for (int i = 0; i < 100; ++i) {
        c.points.push_back({1, static_cast<float>(i), 0, 0});
        ++c.count;
    }
    // Points on a line: the spline is the line, so x is index + fraction.
    EXPECT_EQ(at(c, 1.55f).x, 1.5625f);
    EXPECT_FLOAT_EQ(at(c, 2.55f).x, 2.55f);
}

TEST(Curve, LengthResampleSmoothAndAssign) {
    Curve sq = square();
    // The old length must be replaced, not added to. The result 3 also shows that the closing side
    // is left out, although the square is closed.
    sq.length = 9;
    curve_arc_length(sq);
    EXPECT_DOUBLE_EQ(sq.length, 3.0);

    Curve copy;
    // The measured length does not travel with the points: the source has 3 and the copy stays at
    // 0.
    curve_assign(copy, sq);
    EXPECT_EQ(copy.count, 4);
    EXPECT_EQ(copy.radii.size(), 4u);
    EXPECT_EQ(copy.length, 0.0);
    EXPECT_EQ(copy.closed, 1);

    // Three points are too few to resample and zero measuring steps are refused, both leaving the
    // curve's count alone. Asking for zero points is carried out and empties the curve.
    Curve three = curve_of({{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}});
    curve_resample(three, 10, 2);
    EXPECT_EQ(three.count, 3);
    Curve zero_sub = square();
    curve_resample(zero_sub, 10, 0);
    EXPECT_EQ(zero_sub.count, 4);
    Curve empty = square();
    curve_resample(empty, 0, 2);
    EXPECT_EQ(empty.count, 0);
    EXPECT_TRUE(empty.points.empty());

    // One measuring step per interval counts the stretch back to the first point even when
    // the curve is open: four points land on the four corners.
    Curve open = square();
    // Four points over the measured length 4, closing side included, lie 1 apart and so meet the
    // corners.
    open.closed = 0;
    curve_resample(open, 4, 1);
    ASSERT_EQ(open.count, 4);
    // The radii belonged to the old points and are dropped, yet the channel count still says 3.
    // Code that reads radii must therefore look at the vector too.
    EXPECT_TRUE(open.radii.empty());
    EXPECT_EQ(open.channelCount, 3);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(open.points[i].x, corners[i][0], 1e-5f) << i;
        EXPECT_NEAR(open.points[i].y, corners[i][1], 1e-5f) << i;
    }

    Curve hill = curve_of({{1, 0, 0, 0}, {1, 1, 10, 0}, {1, 2, 0, 0}});
    curve_smooth_heights(hill);
    // The middle height shrinks to 0.8 of itself in each of ten passes, from 10 to about 1.07,
    // while the end points stay fixed.
    EXPECT_NEAR(hill.points[1].y, 10 * std::pow(0.8, 10), 1e-4);
    EXPECT_EQ(hill.points[0].y, 0.0f);
}

TEST(Curve, SampleEvaluatesOnlyTheChannelsItHolds) {
    Curve c = square();
    // The 9s and 8s are markers: an output that still holds them was not written.
    TaggedVec3 p{1, 0, 0, 0}, r{1, 9, 9, 9}, e{1, 8, 8, 8};
    c.channelCount = 1;
    curve_sample(c, 1.5f, p, r, e);
    EXPECT_EQ(r.x, 9.0f);
    EXPECT_EQ(e.x, 8.0f);
    c.channelCount = 3;  // extra is empty: only the radius is evaluated
    curve_sample(c, 1.5f, p, r, e);
    EXPECT_FLOAT_EQ(r.x, 0.5f);
    EXPECT_EQ(e.x, 8.0f);
    // Three radii for four points: the sample at 3.5 would need the fourth, so the radius output
    // is left alone.
    c.radii.pop_back();  // fewer radii than points: not read past their end
    r.x = 9;
    curve_sample(c, 3.5f, p, r, e);
    EXPECT_EQ(r.x, 9.0f);
    // A curve without points does not leave its outputs alone: position and radius both become
    // 100.
    Curve none;
    curve_sample(none, 0.5f, p, r, e);
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(r.x, 100.0f);
}

TEST(Curve, InsideAnswersInsteadOfEndingTheProgram) {
    Curve big = curve_of({{1, -2, -2, 0}, {1, 2, -2, 0}, {1, 2, 2, 0}, {1, -2, 2, 0}});
    Curve small = curve_of({{1, -1, -1, 0}, {1, 1, -1, 0}, {1, 0.5f, 1, 0}});
    EXPECT_TRUE(curve_inside(small, big));
    EXPECT_FALSE(curve_inside(big, small));
    // Two of the three points lie within the big square and only (5, 0) is outside; that one is
    // enough for a false.
    Curve away = curve_of({{1, 5, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}});
    EXPECT_FALSE(curve_inside(away, big));
}

TEST(Curve, FilesAreWrittenAndReadBack) {
    const std::string folder = framework_scratch_folder();
    Curve one = curve_of({{1, 0.5f, 100, 1e-07f}});
    ASSERT_TRUE(curve_save(one, folder + "/one.crv"));
    // The format is the count, then x, y and z of one point per line, with CRLF ends. The state is
    // not written, so a loaded point gets state 1.
    EXPECT_EQ(read_all(folder + "/one.crv"), "1\r\n0.5 100 1e-07\r\n");
    EXPECT_FALSE(curve_save(one, folder + "/missing/folder/one.crv"));

    Curve back;
    // Loading into a filled curve shows that the old points and radii are replaced.
    curve_assign(back, square());
    ASSERT_TRUE(curve_load(back, folder + "/one.crv"));
    ASSERT_EQ(back.count, 1);
    EXPECT_FLOAT_EQ(back.points[0].y, 100.0f);
    EXPECT_EQ(back.points[0].state, 1);
    EXPECT_TRUE(back.radii.empty());

    // The count decides the size: the point that has no line stays at zero. Plain LF line ends are
    // read as well.
    framework_write(folder + "/short.crv", "2\n1 2 3\n");
    ASSERT_TRUE(curve_load(back, folder + "/short.crv"));
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back.points[0].z, 3.0f);
    EXPECT_EQ(back.points[1].x, 0.0f);

    // What cannot be read leaves the curve as it was.
    struct Case {
        const char* name;
        const char* text;
    } refused[] = {{"nothing.crv", ""}, {"words.crv", "many points\n"}, {"huge.crv", "32768\n1 2 3\n"},
                   {"negative.crv", "-1\n"}, {"absent.crv", nullptr}};
    // A null text means the file is never made. 32768 is refused and 32767, below, is accepted
    // even with no points after it. Each case starts from a fresh square, so a count of 4 means
    // nothing was touched.
    for (const Case& c : refused) {
        if (c.text) framework_write(folder + "/" + c.name, c.text);
        Curve kept = square();
        EXPECT_FALSE(curve_load(kept, folder + "/" + c.name)) << c.name;
        EXPECT_EQ(kept.count, 4) << c.name;
    }
    framework_write(folder + "/largest.crv", "32767\n");
    EXPECT_TRUE(curve_load(back, folder + "/largest.crv"));
    EXPECT_EQ(back.count, 32767);
}

// A curve file whose name holds something else, or whose folder is no folder, is not written
// and the log line names what stands there; what a link leads to keeps its bytes.
TEST(Curve, ASaveRefusedSaysWhatStandsAtItsName) {
    namespace fs = std::filesystem;
    const std::string folder = framework_scratch_folder();
    framework_write(folder + "/theirs.txt", "their bytes");
    const struct {
        const char* what;
        std::string path;
        std::string said;
    } cases[] = {
        {"a FIFO", folder + "/pipe.crv", "curve: writing " + folder + "/pipe.crv failed: it is a pipe, not a plain file"},
        {"a link to a file", folder + "/link.crv",
         "curve: writing " + folder + "/link.crv failed: it is a link to a file, not a plain file"},
        {"a folder that is a link to a file", folder + "/folder/one.crv",
         "curve: writing " + folder + "/folder/one.crv failed: the folder " + folder + "/folder is a link to a file"},
    };
    // Opening a FIFO for writing normally waits for a reader, so the save has to look at what
    // stands there before it opens it, or this test would hang.
    ASSERT_EQ(::mkfifo((folder + "/pipe.crv").c_str(), 0600), 0);
    fs::create_symlink(folder + "/theirs.txt", folder + "/link.crv");
    fs::create_symlink(folder + "/theirs.txt", folder + "/folder");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The difference in the log count picks out the lines of this one save. Comparing the
        // whole list fails on a missing line as well as on an extra one.
        const size_t before = log_count();
        EXPECT_FALSE(curve_save(square(), c.path));
        const std::vector<std::string> lines = log_recent_text(log_count() - before);
        EXPECT_EQ(lines, std::vector<std::string>{c.said});
    }
    EXPECT_EQ(read_all(folder + "/theirs.txt"), "their bytes");
    // symlink_status does not follow links, so this checks the name itself: the pipe was not
    // replaced by a file.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder + "/pipe.crv")));
}

TEST(Tube, StripsRingsAndRefusedArguments) {
    Curve c = square();
    c.radii[1].x = 0.25f;
    const TaggedVec3 up{1, 0, 0, 1};
    CountingSink sink;
    curve_tube_emit(c, up, 0.0, 3.0, 3, 4, sink);
    EXPECT_EQ(sink.strips, 3);
    EXPECT_EQ(sink.open, 0);
    // Each strip joins two rings of four sides. The first corner is repeated to close the ring,
    // which makes 2 * (4 + 1) = 10 vertices.
    EXPECT_EQ(sink.vertices, (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(c.channelCount, 2);
    // The first ring sits on control point 0 with radius 0.5, across the tangent along x; the
    // end ring of the last step has no tangent (its look-ahead is clamped onto it) and
    // collapses to point 3.
    float lo = 1e9f, hi = -1e9f;
    // Vertices alternate between the two rings of a strip: even ones lie on the first ring, odd
    // ones on the second. The spread in y is the diameter, 2 * 0.5 = 1.
    for (int v = 0; v < 10; v += 2) {
        EXPECT_NEAR(sink.xs[v], 0.0f, 1e-6f);
        lo = std::min(lo, sink.ys[v]), hi = std::max(hi, sink.ys[v]);
    }
    EXPECT_NEAR(hi - lo, 1.0f, 1e-5f);
    // The third strip holds vertices 20 to 29, so its odd ones from 21 on are the end ring.
    for (int v = 21; v < 30; v += 2) {
        EXPECT_FLOAT_EQ(sink.xs[v], c.points[3].x);
        EXPECT_FLOAT_EQ(sink.ys[v], c.points[3].y);
    }

    CountingSink fraction;
    curve_tube_emit(c, up, 0.0, 3.5, 3, 4, fraction);
    EXPECT_EQ(fraction.strips, 3);

    struct Case {
        double start, end;
        int segments, sides;
    } nothing[] = {{0, 3, 0, 4}, {0, 3, 3, 0}, {0, 3, 3, 1000}, {0, NAN, 3, 4}, {0, INFINITY, 3, 4}, {0, 0, 3, 4}};
    for (const Case& n : nothing) {
        CountingSink none;
        curve_tube_emit(c, up, n.start, n.end, n.segments, n.sides, none);
        EXPECT_EQ(none.strips, 0) << n.end << " " << n.segments << " " << n.sides;
    }
    Curve bare = square();
    // Without radii there is nothing to build a ring from, even though the points are there.
    bare.radii.clear();
    CountingSink no_radii;
    curve_tube_emit(bare, up, 0.0, 3.0, 3, 4, no_radii);
    EXPECT_EQ(no_radii.strips, 0);
}
