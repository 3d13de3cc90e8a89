// Posteffect parameter lines: "key,value,third,fourth", read into a set and written from one.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "posteffects/params.h"

using SaveSink = std::function<void(const std::string& line)>;

// One line into `set` (channel: whose sequencer and buffers "init" resets). Unknown keys change nothing.
void pe_parse_line(PosteffectParams& set, int channel, std::string_view line);
// The set as lines in the order that reading them back restores it; the first is "init".
void pe_save_lines(const PosteffectParams& set, const SaveSink& out);
// Every key the reader knows, in the table's order.
std::vector<std::string> pe_param_keys();
