// The BVH reader and the skeleton body's motion: frames per joint, channel order, the part
// table, the printed lines, partial and empty motions, and the blended joint matrices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "framework_fixture.h"
#include "show/body.h"
#include "show/bvh.h"

namespace {
// A root of six channels, a joint of three, and their End Sites; `order` names the root's
// rotations, `values` is the motion.
std::string bvh_text(const std::string& order, int frames, const std::string& values,
                     const std::string& joint = "Spine") {
    // One motion frame takes nine values: six for the root in the order of its channels, then
    // three for the joint. The End Site takes none. `values` is appended as it stands, so a test
    // can pass too few numbers, too many, or further keywords.
    return "HIERARCHY\nROOT Hips\n{\n OFFSET 1 2 3\n CHANNELS 6 Xposition Yposition Zposition " + order +
           "\n JOINT " + joint + "\n {\n  OFFSET 0 10 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n"
           "  End Site\n  {\n   OFFSET 0 5 0\n  }\n }\n}\nMOTION\nFrames: " + std::to_string(frames) +
           "\nFrame Time: 0.04\n" + values;
}

// The path is kept because the reader prints it, and the scratch folder's name differs from run to
// run.
struct Loaded {
    std::unique_ptr<bvhMotion> motion;
    std::string out;
    std::string path;
};

// Stdout is captured only around the constructor, so `out` holds just what the reader prints. A
// constructor that throws would leave the capture open, so the tests of failing loads do their own
// capturing. The default folder is made anew for each call; a folder passed in is reused and its
// m.bvh overwritten.
Loaded load(const std::string& text, const std::string& folder = framework_scratch_folder()) {
    framework_write(folder + "/m.bvh", text);
    testing::internal::CaptureStdout();
    Loaded loaded;
    loaded.path = folder + "/m.bvh";
    loaded.motion = std::make_unique<bvhMotion>(folder + "/m.bvh");
    loaded.out = testing::internal::GetCapturedStdout();
    return loaded;
}

// The tolerance bounds each of the 16 entries alone, not the sum of the differences.
bool equal(const matrix4& a, const matrix4& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tolerance) return false;
    return true;
}
}  // namespace

TEST(Bvh, StandardFileHoldsOneMatrixPerFramePlusRest) {
    const Loaded l = load(bvh_text("Zrotation Xrotation Yrotation", 2, "1 2 3 10 20 30 5 6 7\n4 5 6 0 0 90 0 0 0\n"));
    const bvhMotion& m = *l.motion;
    ASSERT_NE(m.root, nullptr);
    EXPECT_EQ(m.root->name, "Hips");
    // Index 0 is the rest matrix and motion frame n sits at index n, so two frames give three
    // entries.
    EXPECT_EQ(m.root->frames.size(), 3u);
    const bvhJoint* spine = m.root->children[0];
    EXPECT_EQ(spine->frames.size(), 3u);
    EXPECT_EQ(spine->children[0]->frames.size(), 1u);  // End Site: the rest matrix only
    // The root counts as a joint here, the End Site does not.
    EXPECT_EQ(m.joints.size(), 2u);
    EXPECT_EQ(m.root->frames[0].m[13], 2.0f);           // rest matrix: the offset
    EXPECT_EQ(m.root->frames[2].m[12], 4.0f);           // frame 2 translation
    // Rotation channel y by 90 is OpenGL's +90 about y: x turns to -z.
    const matrix4& f2 = m.root->frames[2];
    // Entries 0 to 2 are the first column, the image of the x axis. For 90 degrees about y that is
    // (cos 90, 0, -sin 90) = (0, 0, -1).
    EXPECT_NEAR(f2.m[2], -1.0f, 1e-5f);
    // The printed framesNum counts the rest matrix as well, so it is one more than what
    // bvh_frame_count returns below.
    EXPECT_EQ(l.out, "File \"" + l.path + "\" found.\n0\nframesNum = 3\nframetime = 0.04\n1 bodyparts\n");
    EXPECT_EQ(m.bvh_frame_count(), 2);
}

namespace {
using Rows = std::array<std::array<double, 3>, 3>;  // row by row

// OpenGL's rotations by `degrees` about one axis, written out from cos and sin.
Rows turn(char axis, double degrees) {
    // The matrices act on column vectors: turn('z', 90) has the first column (0, 1, 0), so x turns
    // to y. An axis other than 'x' or 'y' is taken as z.
    const double a = degrees * 3.14159265358979 / 180.0, c = std::cos(a), s = std::sin(a);
    if (axis == 'x') return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    if (axis == 'y') return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// The product applies b to a vector first, then a. `out` must start at zero because the inner loop
// adds to it.
Rows times(const Rows& a, const Rows& b) {
    Rows out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) out[r][c] += a[r][k] * b[k][c];
    return out;
}
}  // namespace

// The rotations multiply from left to right as the channels are named, so the one named last acts
// on a point first. Each value goes to the channel at its own place: in the first case 30 is z, 40
// is y and 50 is x. The three angles differ, so a swapped pair changes the matrix.
TEST(Bvh, RotationsComposeInTheOrderTheChannelsName) {
    struct Case {
        const char* channels;  // the count and the names
        const char* values;
        Rows expected;
    } cases[] = {
        {"6 Xposition Yposition Zposition Zrotation Yrotation Xrotation", "1 2 3 30 40 50",
         times(times(turn('z', 30), turn('y', 40)), turn('x', 50))},
        {"6 Xposition Yposition Zposition Xrotation Yrotation Zrotation", "1 2 3 50 40 30",
         times(times(turn('x', 50), turn('y', 40)), turn('z', 30))},
        {"6 Xposition Yposition Zposition Zrotation Xrotation Yrotation", "1 2 3 30 50 40",
         times(times(turn('z', 30), turn('x', 50)), turn('y', 40))},
        // Position channels after the rotations, in another order: the translation is the same
        // and still comes before the rotation.
        {"5 Yrotation Xrotation Zposition Xposition Yposition", "40 50 3 1 2", times(turn('y', 40), turn('x', 50))},
    };
    for (const Case& c : cases) {
        const Loaded l = load(std::string("HIERARCHY\nROOT Hips\n{\n OFFSET 0 0 0\n CHANNELS ") + c.channels +
                              "\n End Site\n {\n  OFFSET 0 1 0\n }\n}\nMOTION\nFrames: 1\nFrame Time: 0.04\n" +
                              c.values + "\n");
        ASSERT_EQ(l.motion->root->frames.size(), 2u) << c.channels;
        const matrix4& f = l.motion->root->frames[1];
        // matrix4 stores column by column while Rows is row by row, hence 4 * col + r: row 2,
        // column 1 is m[6].
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(f.m[4 * col + r], c.expected[r][col], 2e-6) << c.channels << " row " << r << " col " << col;
        // The root's OFFSET is zero here, so the translation is exactly the position values. The
        // last case gives them as 3 1 2 for z, x, y and must still end as (1, 2, 3).
        EXPECT_EQ(f.m[12], 1.0f) << c.channels;
        EXPECT_EQ(f.m[13], 2.0f) << c.channels;
        EXPECT_EQ(f.m[14], 3.0f) << c.channels;
    }
}

// Fifteen values are one frame of nine and six more, just enough for the root. The root then holds
// the rest matrix and two frames, the joint the rest matrix and one, and the frame count follows
// the shorter of the two.
TEST(Bvh, ValuesPastTheLastFullFrameMakeAPartialFrame) {
    const Loaded l = load(bvh_text("Zrotation Xrotation Yrotation", 1, "0 0 0 0 0 0 0 0 0 1 2 3 4 5 6\n"));
    EXPECT_EQ(l.motion->root->frames.size(), 3u);
    EXPECT_EQ(l.motion->root->children[0]->frames.size(), 2u);
    // What every animated joint holds: the body never reads past it.
    EXPECT_EQ(l.motion->bvh_frame_count(), 1);
}

// Each line of motion has four values: three for the root, none for Still, one for Tip. Still must
// get a matrix per frame all the same, so that its frames keep the same indices as those of its
// parent and child.
TEST(Bvh, AJointWithoutChannelsTakesTheIdentityWithoutAValue) {
    const std::string text =
        "HIERARCHY\nROOT Hips\n{\n OFFSET 0 0 0\n CHANNELS 3 Xposition Yposition Zposition\n JOINT Still\n {\n"
        "  OFFSET 0 1 0\n  CHANNELS 0\n  JOINT Tip\n  {\n   OFFSET 0 1 0\n   CHANNELS 1 Zrotation\n"
        "   End Site\n   {\n    OFFSET 0 1 0\n   }\n  }\n }\n}\nMOTION\nFrames: 2\nFrame Time: 0.1\n1 2 3 90\n4 5 6 0\n";
    const Loaded l = load(text);
    const bvhJoint* still = l.motion->root->children[0];
    const bvhJoint* tip = still->children[0];
    ASSERT_EQ(still->frames.size(), 3u);
    ASSERT_EQ(tip->frames.size(), 3u);
    matrix4 id;
    id.mat4_identity();
    EXPECT_TRUE(equal(still->frames[1], id));
    // m[1] is the sine of the z rotation, so 1 means 90 degrees. Had Still used up a value, the
    // tip would have read a later number.
    EXPECT_NEAR(tip->frames[1].m[1], 1.0f, 1e-5f);  // the 90 went to the tip
    EXPECT_EQ(l.motion->root->frames[2].m[12], 4.0f);
}

// Three inputs: a file that ends before any MOTION, a motion of zero frames, and keywords in
// places where they do not belong. The first two must count zero frames and print no summary.
TEST(Bvh, NoMotionMeansNoFramesAndNoSummary) {
    const Loaded no_time = load("HIERARCHY\nROOT Hips\n{\n OFFSET 0 0 0\n CHANNELS 0\n}\n");
    EXPECT_EQ(no_time.motion->bvh_frame_count(), 0);
    EXPECT_EQ(no_time.out.find("framesNum"), std::string::npos);
    const Loaded no_frames = load(bvh_text("Zrotation Xrotation Yrotation", 0, ""));
    EXPECT_EQ(no_frames.motion->bvh_frame_count(), 0);
    EXPECT_EQ(no_frames.out.find("bodyparts"), std::string::npos);
    // Words before any root and a second frame time make nothing out of order.
    const Loaded stray = load("OFFSET 1 2 3 JOINT x CHANNELS 2 Zrotation } " +
                              bvh_text("Zrotation Xrotation Yrotation", 1, "0 0 0 0 0 0 0 0 0 Frame Time: 0.1 1 2 3"));
    // The nine zeros make one frame beside the rest matrix; the three numbers after the second
    // frame time add none.
    EXPECT_EQ(stray.motion->root->frames.size(), 2u);
}

TEST(Bvh, NamedJointsGetTheirPartsAndMissingFilesThrow) {
    const std::string folder = framework_scratch_folder();
    framework_write(folder + "/other/obj/torso.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nf 1 2 3\n");
    // Part models are looked up relative to the working directory, as other/obj/torso.obj, so the
    // test must stand in the scratch folder. The guard goes back when the test ends.
    ScopedChdir inside(folder);
    const Loaded chest2 = load(bvh_text("Zrotation Xrotation Yrotation", 1, "0 0 0 0 0 0 0 0 0\n", "Chest2"), folder);
    const bvhJoint* j = chest2.motion->root->children[0];
    ASSERT_NE(j->part, nullptr);
    EXPECT_EQ(j->part->vertices.size(), 3u);
    matrix4 id;
    id.mat4_identity();
    EXPECT_EQ(mat4_equal(j->part->transform, id), 1);
    // The table matches the whole name with its case: Chest2 and LeftKnee have parts, Chest and
    // leftknee do not.
    for (const char* name : {"Chest", "leftknee"}) {
        const Loaded other = load(bvh_text("Zrotation Xrotation Yrotation", 1, "0 0 0 0 0 0 0 0 0\n", name), folder);
        EXPECT_EQ(other.motion->root->children[0]->part, nullptr) << name;
    }
    // A named joint whose model is missing stops the load.
    framework_write(folder + "/knee.bvh", bvh_text("Zrotation Xrotation Yrotation", 1, "0 0 0 0 0 0 0 0 0\n", "LeftKnee"));
    // The load prints before it throws, so the message is searched for within the output and not
    // compared with all of it.
    testing::internal::CaptureStdout();
    EXPECT_THROW(bvhMotion("knee.bvh"), fileNotFound);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("file \"other/obj/leftforeleg.obj\" not found\n"), std::string::npos) << out;

    testing::internal::CaptureStdout();
    EXPECT_THROW(bvhMotion("absent.bvh"), fileNotFound);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File \"absent.bvh\" not found.\n");
}

TEST(Body, FramesAdvanceAndBlend) {
    const std::string folder = framework_scratch_folder();
    // The x positions 0, 1, 2, 4 are unevenly spaced on purpose of the blend checks: a wrong pair
    // of frames gives a different sum.
    framework_write(folder + "/d.bvh", bvh_text("Zrotation Xrotation Yrotation", 4,
                                               "0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0\n2 0 0 0 0 0 0 0 0\n"
                                               "4 0 0 0 0 0 0 0 0\n"));
    testing::internal::CaptureStdout();
    body b(folder + "/d.bvh");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.frame, 1.0f);
    // The frame number runs from 1 to 4 for four motion frames. Three steps reach 4, and the next
    // returns to 1, not 0.
    for (int i = 0; i < 3; ++i) b.body_advance_frame();
    EXPECT_EQ(b.frame, 4.0f);
    b.body_advance_frame();
    EXPECT_EQ(b.frame, 1.0f);

    matrix4 id;
    id.mat4_identity();
    // Frame number f shows motion frame (f mod 4) + 1: 2 -> frame 3 (x 2), 3 -> frame 4 (x 4).
    b.frame = 2.0f;
    // The joint's rest offset is added to the motion: x is the offset 1 plus the 2 of motion frame
    // 3.
    EXPECT_FLOAT_EQ(b.body_joint_matrix(*b.motion->root, id).m[12], 1.0f + 2.0f);
    b.frame = 2.5f;
    // Halfway between motion frames 3 and 4 the motion's x is (2 + 4) / 2 = 3, and with the offset
    // 4. The y motion is zero throughout, so only the offset 2 remains.
    const matrix4 half = b.body_joint_matrix(*b.motion->root, id);
    EXPECT_FLOAT_EQ(half.m[12], 1.0f + 3.0f);
    EXPECT_FLOAT_EQ(half.m[13], 2.0f);
    b.frame = 4.0f;  // wraps to motion frame 1
    EXPECT_FLOAT_EQ(b.body_joint_matrix(*b.motion->root, id).m[12], 1.0f + 0.0f);
    // A float of this size does not fit an int, so it has to be brought into range before it can
    // serve as an index.
    b.frame = -1e30f;  // far out of range: still a frame of the motion
    EXPECT_TRUE(std::isfinite(b.body_joint_matrix(*b.motion->root, id).m[12]));
    // After all these calls the matrix stack is back to one entry; a push without its pop would
    // show here.
    EXPECT_EQ(b.matrixStack.size(), 1u);
}

TEST(Bvh, NestingDeeperThanAnySkeletonIsPassedOver) {
    std::string text = "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 1 Xposition\n";
    for (int i = 0; i < BVH_MAX_DEPTH + 50; ++i) text += "JOINT j\n{\nOFFSET 0 1 0\nCHANNELS 1 Zrotation\n";
    text += "End Site\n{\nOFFSET 0 1 0\n}\n";
    // The joints that are passed over still have their closing braces in the text, so the reader
    // has to match those too or it would leave the hierarchy at the wrong place.
    for (int i = 0; i < BVH_MAX_DEPTH + 50; ++i) text += "}\n";
    text += "}\nMOTION\nFrames: 1\nFrame Time: 0.1\n";
    // One value per joint written, BVH_MAX_DEPTH + 50 in all, while only BVH_MAX_DEPTH - 1 joints
    // are kept, the root included. The surplus must not complete a second frame for every joint.
    for (int i = 0; i < BVH_MAX_DEPTH + 50; ++i) text += "1 ";
    testing::internal::CaptureStderr();
    const Loaded l = load(text);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("nested deeper"), std::string::npos);
    EXPECT_EQ(l.motion->joints.size(), static_cast<size_t>(BVH_MAX_DEPTH - 1));
    EXPECT_EQ(l.motion->bvh_frame_count(), 1);
}
