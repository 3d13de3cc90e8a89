// The posteffects module started over core, without sources: the four channel sets exist.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "posteffects/params.h"

// Core reset, frame buffers for width x height, the module installed and started. False when
// the start failed.
bool pe_test_start(int width = 64, int height = 48, bool gui = false);
PosteffectParams& pe_test_set(int channel);
// A frame of the screen size filled by a colour ramp (every pixel a different colour).
std::vector<uint32_t> pe_ramp_frame();
// MSG_RENDER of channel `channel`'s set on `frame` (follow-on channel as given); returns the call's follow-on channel.
int32_t pe_test_render(int channel, std::vector<uint32_t>& frame, int32_t next_channel = -1);
void pe_test_parse(int channel, const std::string& line);
std::vector<std::string> pe_test_save(int channel);
bool pe_log_has(const std::string& line);
