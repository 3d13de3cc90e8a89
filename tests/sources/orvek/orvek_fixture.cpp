// The show's source without GL.
#include "orvek_fixture.h"

// Gives the orvek tests a scene made of plain buffers and short calls into the source's handler. A
// render fills only the live picture, so the held one changes only when the source copies into it.
FakeShowPart::FakeShowPart() {
    out_width = SHOW_WIDTH;
    out_height = SHOW_HEIGHT;
    pixels.assign(SHOW_FRAME_BYTES, 0);
    held_pixels.assign(SHOW_FRAME_BYTES, 0);
}

void FakeShowPart::render_at(int32_t, float show_time, float, float, float, float, float) {
    ++renders;
    show_times.push_back(show_time);
    auto* words = reinterpret_cast<uint32_t*>(pixels.data());
    for (size_t i = 0; i < pixels.size() / 4; ++i) words[i] = fill;
}

ShowPartInstall::ShowPartInstall(Prototype_Part* part) {
    show_player.scene = show_player.current_part = part;
}

// Clears both pointers instead of restoring earlier ones, so installs must not be nested.
ShowPartInstall::~ShowPartInstall() {
    show_player.scene = show_player.current_part = nullptr;
}

int orvek_call(int message, int slot, OrvekState& state, uint32_t* frame, const char* line) {
    ModuleCall call;
    call.slot = static_cast<uint8_t>(slot);
    call.state = &state;
    // The handler gets the address of this local pointer, so call.frame is set even when the frame
    // itself is null.
    uint32_t* frame_pointer = frame;
    call.frame = &frame_pointer;
    call.param_line = line;
    return orvek_source(message, &call);
}

std::vector<std::string> orvek_save_lines(OrvekState& state) {
    std::vector<std::string> lines;
    ModuleCall call;
    call.state = &state;
    call.save_context = &lines;
    call.save_line = [](void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); };
    orvek_source(MSG_SAVE, &call);
    return lines;
}

OrvekState orvek_defaults(int slot) {
    OrvekState state{};
    // The defaults land in the module's block, so that is returned and the local state is dropped.
    orvek_call(MSG_DEFAULTS, slot, state);
    return orvek_block;
}
