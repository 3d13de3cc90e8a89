// Motion-capture files (BVH): a tree of joints, each animated joint holding one local matrix
// per motion frame, and rigid model parts for the joints of a fixed set of names.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "show/math3d.h"
#include "show/objloader.h"
#include "show/rigid.h"

struct bvhJoint {
    std::string name;                 // empty for an End Site
    float offset[3] = {0, 0, 0};
    std::vector<matrix4> frames;      // [0] rest matrix, [k] local matrix of motion frame k
    std::unique_ptr<rigid> part;      // for the named joints of the part table
    bvhJoint* parent = nullptr;
    std::vector<int32_t> channels;    // channel codes in file order
    std::vector<bvhJoint*> children;  // in file order
};

// Joints nest at most this deep; deeper ones are passed over.
constexpr int32_t BVH_MAX_DEPTH = 256;

// Channel codes.
enum : int32_t { BVH_XPOS, BVH_YPOS, BVH_ZPOS, BVH_ZROT, BVH_XROT, BVH_YROT };

class bvhMotion {
public:
    // Loads the file; throws fileNotFound when it or a part's model cannot be opened.
    explicit bvhMotion(std::string fileName);

    void bvh_load_file(std::string fileName);
    void bvh_parse(std::string token);
    void bvh_flatten(bvhJoint* joint);
    // Motion frames every animated joint holds (0: nothing to draw).
    int32_t bvh_frame_count() const;

    uint8_t verbose = 1;
    bvhJoint* root = nullptr;
    float frameTime = 0.0f;
    bvhJoint* current = nullptr;
    std::vector<bvhJoint*> joints;  // joints with children, pre-order
    int32_t state = 0;
    int32_t offsetIndex = 0;
    int32_t channelIndex = 0;
    int32_t jointIndex = 0;
    int32_t valueCount = 0;
    int32_t channelsExpected = 0;
    // The receiving joint's position and rotation channels of the frame being read, each
    // post-multiplied in the order its CHANNELS line names them; identity between joints.
    matrix4 translation, rotation;
    int32_t framesNum = 0;

private:
    bvhJoint* new_joint(bvhJoint* parent);
    void motion_value(const std::string& token);
    void finish_joint_frame();
    void skip_joints_without_channels(bool wrap);

    std::vector<std::unique_ptr<bvhJoint>> owned;  // every joint made, so the motion frees them
    bool flattened = false;
    bool tooDeep = false;
    bool anyChannels = false;
};

// The joint names that get a part and their model files.
struct BvhPartRow {
    const char* joint;
    const char* model;
};
extern const BvhPartRow bvh_part_table[15];
