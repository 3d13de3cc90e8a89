// MIDI devices: short messages read from and written as bytes, the loopback backend's
// devices, and what the layer refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi.h"
#include "platform/midi_internal.h"

namespace {

TEST(Midi, ShortMessagesFromBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t message;  // 0: no short message
    };
    const Case cases[] = {
        {{0xB0, 0x15, 0x7F}, 0x7F15B0},        // controller
        {{0x9F, 0x3C, 0x00}, 0x003C9F},        // note on, velocity 0
        {{0xC3, 0x05}, 0x05C3},                // program change: two bytes
        {{0xD0, 0x40}, 0x40D0},                // channel pressure: two bytes
        {{0xF8}, 0xF8},                        // clock
        {{0xFA}, 0xFA},                        // start
        {{0xF2, 0x01, 0x02}, 0x0201F2},        // song position
        {{0xB0, 0x15}, 0},                     // cut short
        {{0xB0, 0x95, 0x01}, 0},               // a status byte where a data byte belongs
        {{0x15, 0x7F}, 0},                     // data without status
        {{0xF0, 0x7E, 0x7F}, 0},               // system exclusive
        {{0xF7}, 0},                           // its end
        {{}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(midi_message_pack(c.bytes.data(), c.bytes.size()), c.message);
        if (c.message == 0) continue;
        uint8_t out[3];
        ASSERT_EQ(midi_message_bytes(c.message, out), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(out, out + c.bytes.size()), c.bytes);
    }
    uint8_t out[3];
    EXPECT_EQ(midi_message_bytes(0xFFFFB0, out), 3);  // data bytes are sent as 7 bits
    EXPECT_EQ(out[1], 0x7F);
    EXPECT_EQ(out[2], 0x7F);
}

std::vector<std::pair<int32_t, uint32_t>> received;
void receive(int32_t device, uint32_t message) { received.emplace_back(device, message); }

TEST(Midi, LoopbackDevicesByIndex) {
    std::vector<std::string> inputs;
    for (int i = 0; i < 20; ++i) inputs.push_back("in " + std::to_string(i));
    midi_loopback_use(inputs, {"out a", "out b"});
    ASSERT_TRUE(midi_system_start());
    EXPECT_STREQ(midi_backend_name(), "loopback");
    EXPECT_EQ(midi_input_names().size(), static_cast<size_t>(MIDI_DEVICES_MAX));  // 16 at most
    EXPECT_EQ(midi_output_names(), (std::vector<std::string>{"out a", "out b"}));

    received.clear();
    for (int32_t bad : {-1, MIDI_DEVICES_MAX, 99}) EXPECT_FALSE(midi_input_open(bad, receive)) << bad;
    EXPECT_FALSE(midi_output_open(2));
    ASSERT_TRUE(midi_input_open(3, receive));
    EXPECT_TRUE(midi_loopback_send(3, 0x7F15B0));
    EXPECT_FALSE(midi_loopback_send(4, 0x7F15B0));  // not open
    midi_input_close(3);
    EXPECT_FALSE(midi_loopback_send(3, 0x01B0));
    EXPECT_EQ(received, (std::vector<std::pair<int32_t, uint32_t>>{{3, 0x7F15B0}}));

    EXPECT_FALSE(midi_output_send(1, 0x403C90));  // not open yet
    ASSERT_TRUE(midi_output_open(1));
    EXPECT_TRUE(midi_output_send(1, 0x403C90));
    EXPECT_FALSE(midi_output_send(1, 0xF0));  // no short message
    EXPECT_EQ(midi_loopback_sent(1), (std::vector<uint32_t>{0x403C90}));

    midi_system_stop();
    EXPECT_STREQ(midi_backend_name(), "none");
    EXPECT_FALSE(midi_output_send(1, 0x403C90));  // stopped: nothing goes out
    EXPECT_TRUE(midi_input_names().empty());
    midi_loopback_off();
}

TEST(Midi, ForcedNoneStartsNothing) {
    setenv("VELMORA_MIDI", "none", 1);
    EXPECT_FALSE(midi_system_start());
    EXPECT_STREQ(midi_backend_name(), "none");
    setenv("VELMORA_MIDI", "serial", 1);  // unknown: no MIDI either, said once
    std::vector<std::string> lines;
    static std::vector<std::string>* sink_to = &lines;
    midi_set_log_sink([](const char* line) { sink_to->emplace_back(line); });
    EXPECT_FALSE(midi_system_start());
    EXPECT_EQ(lines, (std::vector<std::string>{"> midi < unknown VELMORA_MIDI \"serial\": no MIDI"}));
    midi_set_log_sink(nullptr);
    unsetenv("VELMORA_MIDI");
}

}  // namespace
