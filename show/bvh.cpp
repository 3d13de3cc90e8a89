// The BVH motion reader: a token-driven state machine.
#include "show/bvh.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"

// Turns the words of a motion file into a joint tree and then into local matrices, one per joint
// and frame. bvh_load_file feeds the words in order to bvh_parse, where a keyword picks the state
// and other words are taken as that state's values. While the tree is being read, current is the
// joint that receives names, offsets and channels. The frame time ends that phase: bvh_flatten
// stores rest matrices and fills joints, the order in which motion_value then hands out the
// numbers. The tree must therefore be complete before the frame time arrives.
const BvhPartRow bvh_part_table[15] = {
    {"LeftKnee", "other/obj/leftforeleg.obj"},     {"RightKnee", "other/obj/rightforeleg.obj"},
    {"LeftHip", "other/obj/leftthigh.obj"},        {"RightHip", "other/obj/rightthigh.obj"},
    {"LeftAnkle", "other/obj/leftfoot.obj"},       {"RightAnkle", "other/obj/rightfoot.obj"},
    {"Chest2", "other/obj/torso.obj"},             {"LeftShoulder", "other/obj/leftshoulder.obj"},
    {"RightShoulder", "other/obj/rightshoulder.obj"}, {"LeftElbow", "other/obj/leftforearm.obj"},
    {"RightElbow", "other/obj/rightforearm.obj"},  {"LeftWrist", "other/obj/lefthand.obj"},
    {"RightWrist", "other/obj/righthand.obj"},     {"Neck", "other/obj/neck.obj"},
    {"Head", "other/obj/head.obj"},
};

namespace {
// The position in this list is the channel code, so the order must match the enum in the header:
// "Zrotation" at index 3 is BVH_ZROT. The assertion below checks the number of names, not their
// order.
constexpr const char* channel_names[] = {"Xposition", "Yposition", "Zposition", "Zrotation", "Xrotation", "Yrotation"};
static_assert(std::size(channel_names) == 6);

// Converts to radians and flips the sign: 90 degrees becomes about -1.5708.
float channel_angle(float degrees) { return static_cast<float>(static_cast<double>(degrees) * 3.141593 / -180.0); }
}  // namespace

bvhMotion::bvhMotion(std::string fileName) {
    try {
        bvh_load_file(fileName);
    } catch (const fileNotFound&) {
        throw fileNotFound();
    }
}

bvhJoint* bvhMotion::new_joint(bvhJoint* parent) {
    // The tree is walked recursively: a nesting deeper than any skeleton is refused.
    int32_t depth = 0;
    // Counts the ancestors of the new joint. A root has none; a joint with 255 is the last one
    // accepted, and one with 256 is refused.
    for (const bvhJoint* up = parent; up; up = up->parent) ++depth;
    if (depth >= BVH_MAX_DEPTH) {
        // The flag limits the message to one per motion, however many joints are refused.
        if (!tooDeep) log_printf("bvh: joints nested deeper than %d passed over", BVH_MAX_DEPTH);
        tooDeep = true;
        return nullptr;
    }
    // Ownership is flat: the tree's parent and child links are plain pointers. They stay valid
    // when this vector grows, because only the unique_ptrs move, not the joints.
    owned.push_back(std::make_unique<bvhJoint>());
    bvhJoint* joint = owned.back().get();
    joint->parent = parent;
    if (parent) parent->children.push_back(joint);
    return joint;
}

int32_t bvhMotion::bvh_frame_count() const {
    if (joints.empty()) return 0;
    // A file that stops in the middle of a frame leaves earlier joints with one matrix more than
    // later ones, so the shortest list decides. Sizes 11, 11 and 10 give 9 frames, since entry 0
    // is the rest matrix.
    size_t least = joints[0]->frames.size();
    for (const bvhJoint* j : joints) least = std::min(least, j->frames.size());
    return least > 0 ? static_cast<int32_t>(least - 1) : 0;
}

void bvhMotion::bvh_load_file(std::string fileName) {
    valueCount = jointIndex = channelIndex = 0;
    translation.mat4_identity(), rotation.mat4_identity();
    std::vector<std::string> tokens;
    if (!show_read_words(fileName, tokens)) {
        std::printf("File \"%s\" not found.\n", fileName.c_str());
        throw fileNotFound();
    }
    if (verbose) std::printf("File \"%s\" found.\n", fileName.c_str());
    state = 0;
    try {
        for (const std::string& token : tokens) bvh_parse(token);
    } catch (const fileNotFound&) {
        throw fileNotFound();
    }
    // Replaces the number read after "Frames:" with the count of matrices really stored, rest
    // matrix included. 100 complete motion frames give 101, and a value of 1 means that only the
    // rest matrix is there.
    framesNum = joints.empty() ? 0 : static_cast<int32_t>(joints[0]->frames.size());
    if (framesNum <= 1) {
        log_printf("bvh: %s holds no motion frames", fileName.c_str());
        return;
    }
    if (verbose) {
        std::printf("framesNum = %d\nframetime = %g\n", framesNum, static_cast<double>(frameTime));
        std::printf("%d bodyparts\n", valueCount / (framesNum * 3) - 1);
    }
}

void bvhMotion::bvh_parse(std::string token) {
    // Stands outside the chain below, so the word also reaches the switch, where state 0 drops it.
    if (token == "HIERARCHY") {
        std::printf("%d\n", state);
        std::fflush(stdout);
    }
    if (token == "OFFSET") {
        offsetIndex = 0, state = 1;
    } else if (token == "ROOT") {
        root = current = new_joint(nullptr);
        state = 4;
    } else if (token == "{") {
    } else if (token == "}") {
        // The root's own brace leaves current on the root. An End Site is a joint too, so its
        // brace leads back to the joint that holds it.
        if (current && current != root) current = current->parent, state = 0;
    } else if (token == "JOINT") {
        // A joint outside any root, or nested too deep, has nowhere to hang: it and the words
        // up to the motion are passed over.
        if (current) current = new_joint(current);
        state = current ? 3 : 0;
    } else if (token == "CHANNELS") {
        // The next word is taken as the number of channels and the words after it as their names.
        state = 2;
    } else if (token == "End") {
        // State 5 has no case in the switch; the joint is made by the word "Site" that follows.
        state = 5;
    } else if (token == "Site") {
        // The End Site becomes a nameless child with an offset of its own. It also gives the last
        // named joint of a limb a child, without which bvh_flatten would not list that joint for
        // motion values.
        if (current) current = new_joint(current);
        state = 0;
    } else if (token == "MOTION") {
        state = 7;
    } else if (token == "Frames:") {
        state = 8;
    } else if (token == "Frame") {
        state = 9;
    } else if (token == "Time:") {
        state = 10;
    } else {
        switch (state) {
        case 1:
            if (current) current->offset[offsetIndex] = static_cast<float>(std::atof(token.c_str()));
            if (++offsetIndex == 3) offsetIndex = 0, state = 0;
            break;
        case 2:
            if (!current) {
                state = 0;
                break;
            }
            // Zero means that the count has not been read yet. "3 Zrotation Xrotation Yrotation"
            // sets 3, then appends codes 3, 4 and 5, and the size test below ends the state. A
            // count of 0 ends it at once.
            if (channelsExpected == 0) {
                channelsExpected = std::atoi(token.c_str());
            } else {
                for (int32_t code = 0; code < 6; ++code)
                    if (token == channel_names[code]) current->channels.push_back(code);
            }
            if (static_cast<int64_t>(current->channels.size()) == channelsExpected) state = 0, channelsExpected = 0;
            break;
        case 3:
            if (current) {
                current->name = token;
                for (const BvhPartRow& row : bvh_part_table)
                    if (token == row.joint) {
                        // Building the part can throw fileNotFound, which ends the whole load.
                        current->part = std::make_unique<rigid>(row.model);
                        current->part->transform.m[10] = 1.0f;
                    }
            }
            state = 0;
            break;
        case 4:
            // The root's name is not looked up in the part table, so a root gets no model whatever
            // it is called.
            if (root) root->name = token;
            state = 0;
            break;
        case 8:
            framesNum = std::atoi(token.c_str());
            state = 0;
            break;
        case 10:
            frameTime = static_cast<float>(std::atof(token.c_str()));
            // From here on, each word that is not a keyword counts as one motion value.
            state = 11;
            current = root;
            // A second frame time would append rest matrices after the motion frames.
            if (root && !flattened) {
                bvh_flatten(root);
                flattened = true;
                for (const bvhJoint* j : joints) anyChannels = anyChannels || !j->channels.empty();
            }
            break;
        case 11:
            motion_value(token);
            break;
        default:
            break;
        }
    }
}

void bvhMotion::bvh_flatten(bvhJoint* joint) {
    matrix4 rest;
    rest.mat4_identity();
    rest.mat4_translate(joint->offset[0], joint->offset[1], joint->offset[2]);
    joint->frames.push_back(rest);
    // Visiting a joint before its children, in file order, gives the order in which motion values
    // are dealt out. A joint without children keeps its rest matrix but receives no values.
    if (!joint->children.empty()) joints.push_back(joint);
    for (bvhJoint* child : joint->children) bvh_flatten(child);
}

// The joint's translation goes before its rotation whatever the order of the two kinds of
// channel: the body reads the translation column and the rotation block apart.
void bvhMotion::finish_joint_frame() {
    joints[jointIndex]->frames.push_back(mat4_multiply(translation, rotation));
    translation.mat4_identity(), rotation.mat4_identity();
    channelIndex = 0;
    // May leave jointIndex equal to joints.size(); the callers set it back to 0 before the next
    // joint is read.
    ++jointIndex;
}

// A joint with children but no channels takes the identity frame without using a value. At the
// end of a pass (wrap false) the joints of the next pass wait for its first value.
void bvhMotion::skip_joints_without_channels(bool wrap) {
    while (jointIndex < static_cast<int32_t>(joints.size()) && joints[jointIndex]->channels.empty()) {
        finish_joint_frame();
        if (wrap && jointIndex == static_cast<int32_t>(joints.size())) jointIndex = 0;
    }
}

void bvhMotion::motion_value(const std::string& token) {
    ++valueCount;
    // With no channels anywhere, the wrapping skip below would circle forever. The test also
    // covers an empty joints list, which would make the lookup after it invalid.
    if (!anyChannels) return;
    // Afterwards jointIndex stands on a joint with at least one channel, which the indexing below
    // relies on.
    skip_joints_without_channels(true);
    bvhJoint* j = joints[jointIndex];
    const float v = static_cast<float>(std::atof(token.c_str()));
    switch (j->channels[channelIndex]) {
    case BVH_XPOS: translation.mat4_translate(v, 0.0f, 0.0f); break;
    case BVH_YPOS: translation.mat4_translate(0.0f, v, 0.0f); break;
    case BVH_ZPOS: translation.mat4_translate(0.0f, 0.0f, v); break;
    case BVH_ZROT: rotation.mat4_rotate_z(channel_angle(v)); break;
    case BVH_XROT: rotation.mat4_rotate_x(channel_angle(v)); break;
    case BVH_YROT: rotation.mat4_rotate_y(channel_angle(v)); break;
    }
    ++channelIndex;
    if (channelIndex == static_cast<int32_t>(j->channels.size())) {
        finish_joint_frame();
        skip_joints_without_channels(false);
    }
    // Line ends play no part: a frame is over when the last listed joint is filled. With 6, 0 and
    // 3 channels, value 6 completes the first joint and gives the second its identity frame, and
    // value 9 completes the third and returns to index 0.
    if (jointIndex == static_cast<int32_t>(joints.size())) jointIndex = 0;
}
