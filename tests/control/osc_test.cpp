// The OSC message handler and the record pass's road from datagram to record events.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/osc/osc.h"
#include "core/log.h"
#include "tests/control/records_fixture.h"

namespace {
// The engine address and the sequence time are globals that outlive a test, so they are set before
// and put back after each one. Otherwise an open sequence or a changed address would move or drop
// the lines of the next test.
class Osc : public Records {
protected:
    void SetUp() override {
        Records::SetUp();
        osc_close();  // no sender's mistake logged before
        std::snprintf(osc_engine_address, sizeof osc_engine_address, "/velmora");
        // -1 means that no sequence is open, so lines count from their arrival.
        osc_seq_time = -1;
    }
    void TearDown() override {
        osc_seq_time = -1;
        std::snprintf(osc_engine_address, sizeof osc_engine_address, "/velmora");
        Records::TearDown();
    }
    // Both strings come by value, so the handler gets buffers that no caller shares.
    static void send(std::string address, std::string argument, int32_t arrival) {
        osc_handle_message(address.data(), argument.data(), arrival);
    }
};

// The terminator is added before padding, so a text of 8 characters such as "/velmora" takes 12
// bytes.
std::string pad(const std::string& s) {
    std::string out = s + '\0';
    while (out.size() % 4 != 0) out += '\0';
    return out;
}
std::string word(uint32_t w) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((w >> shift) & 0xFF);
    return out;
}
// The copy has exactly the datagram's size, so a read past its end leaves the allocation.
void take(const std::string& datagram, int32_t arrival) {
    const std::vector<char> exact(datagram.begin(), datagram.end());
    osc_take_datagram(exact.data(), static_cast<int>(exact.size()), arrival);
}
}  // namespace

TEST_F(Osc, OnlyTheEngineAddressIsTakenAfterLowerCasing) {
    struct Case {
        const char* address;
        bool taken;
    };
    for (const Case& c : {Case{"/velmora", true}, Case{"/VELMORA", true}, Case{"/VelMora", true},
                          Case{"/velmora/x", false}, Case{"/velmor", false}, Case{"", false}}) {
        SCOPED_TRACE(c.address);
        // Without a reset the events of the rows before would be counted again.
        records_reset_for_test();
        send(c.address, "blur,5", 100);
        EXPECT_EQ(record_snapshot().size(), c.taken ? 1u : 0u);
    }
    // A stored address with a capital never matches: only the received one is lower-cased.
    records_reset_for_test();
    std::snprintf(osc_engine_address, sizeof osc_engine_address, "/Velmora");
    send("/Velmora", "blur,5", 100);
    EXPECT_TRUE(record_snapshot().empty());
}

// Outside a sequence +500 counts from arrival: 10000 gives 10500. Inside one it counts from the
// sequence's own time and moves it: 20000 becomes 20500, then 21000, whatever the arrivals. An
// absolute time moves it too, so f lands at 60000 beside e. A second end changes nothing, and g is
// due at its arrival again.
TEST_F(Osc, LinesAreDueAtArrivalOrAlongAnOpenSequence) {
    send("/velmora", "+500,nop,a", 10000);
    send("/velmora", "nop,b", 10200);
    send("/velmora", "OSC_SEQ_START", 20000);
    EXPECT_EQ(osc_seq_time, 20000);
    send("/velmora", "+500,nop,c", 20100);
    send("/velmora", "+500,nop,d", 20300);
    send("/velmora", "00:01:00.000,nop,e", 20400);
    send("/velmora", "nop,f", 20500);
    send("/velmora", "osc_seq_end", 20600);
    send("/velmora", "osc_seq_end", 20700);
    EXPECT_EQ(osc_seq_time, -1);
    send("/velmora", "nop,g", 30000);
    // The snapshot is ordered by due time and not by sending: b comes before a, and g before e.
    const std::vector<Ev> want = {
        {10200, "nop", "b", 0}, {10500, "nop", "a", 0}, {20500, "nop", "c", 0}, {21000, "nop", "d", 0},
        {30000, "nop", "g", 0}, {60000, "nop", "e", 0}, {60000, "nop", "f", 0},
    };
    EXPECT_EQ(record_snapshot(), want);
}

TEST_F(Osc, ReservedWordsCommentsAndTheEndWord) {
    send("/velmora", "EOF", 600);
    for (const char* nothing : {"# note", "; note", ""}) send("/velmora", nothing, 700);
    // A reserved word with an argument is no reserved word: an unknown command, dropped.
    send("/velmora", "osc_seq_start,1", 500);
    EXPECT_EQ(osc_seq_time, -1);
    // The end word is recorded in lower case and with no argument at all, which nullopt tells
    // apart from an empty one.
    const std::vector<Ev> want = {{600, "eof", std::nullopt, 0}};
    EXPECT_EQ(record_snapshot(), want);
    EXPECT_TRUE(log_contains("an unknown command word (osc_seq_start)"));
}

TEST_F(Osc, DatagramsReachTheRecordAsTheirSendersMeantThem) {
    // Tagged: the first string argument is the line; numbers before it are skipped.
    take(pad("/velmora") + pad(",is") + word(3) + pad("FX_Overlay,500-1000-500,0-100,flash,0"), 1000);
    // Untagged: the text after the address.
    take(pad("/velmora") + pad("blur,7"), 1100);
    // A bundle: its messages in order, the one for another address left out.
    const std::string first = pad("/velmora") + pad(",s") + pad("osc_seq_start");
    const std::string other = pad("/elsewhere") + pad(",s") + pad("blur,1");
    const std::string second = pad("/velmora") + pad(",s") + pad("+250,blur,2");
    const std::string third = pad("/velmora") + pad(",s") + pad("+250,blur,3");
    // The first message opens a sequence at 2000, so the two +250 lines fall at 2250 and 2500.
    // Nothing closes it here; TearDown does.
    take(pad("#bundle") + word(0) + word(1) + word(static_cast<uint32_t>(first.size())) + first +
             word(static_cast<uint32_t>(other.size())) + other + word(static_cast<uint32_t>(second.size())) + second +
             word(static_cast<uint32_t>(third.size())) + third,
         2000);
    // A tagged message without a string, a broken one and an empty one give nothing.
    take(pad("/velmora") + pad(",i") + word(3), 3000);
    take(pad("/velmora") + pad(",s"), 3000);
    // Eight characters and no zero, so the address never ends.
    take(std::string("/velmora", 8), 3000);
    take("", 3000);
    const std::vector<Ev> want = {
        {1000, "fx_overlay", "500-1000-500,0-100,flash,0", 0},
        {1100, "blur", "7", 0},
        {2250, "blur", "2", 0},
        {2500, "blur", "3", 0},
    };
    EXPECT_EQ(record_snapshot(), want);
}

TEST(OscFiles, GetFileContent) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmora_osc_files";
    std::filesystem::create_directories(folder);
    // Binary mode keeps the bytes as given. The temporary stream closes at the end of its
    // statement, so the file is complete before its path is returned.
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    };
    // Old content shows whether a failed read clears the text.
    std::string text = "old";
    EXPECT_EQ(get_file_content(write("empty", "").c_str(), text), -1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(log_recent_text(1).back(), "wendrel->get_file_content: No buffer");
    EXPECT_EQ(get_file_content((folder / "missing").c_str(), text), -1);
    std::string big(5000, 'x');
    big[10] = '\0';
    EXPECT_EQ(get_file_content(write("zero", big).c_str(), text), 0);
    // A zero ends its own block of 4096 bytes and not the whole read: 10 characters come from the
    // first block and 904 from the second.
    EXPECT_EQ(text, std::string(10, 'x') + std::string(5000 - 4096, 'x'));
    EXPECT_EQ(get_file_content(write("plain", "line one\nline two\n").c_str(), text), 0);
    EXPECT_EQ(text, "line one\nline two\n");
    std::filesystem::remove_all(folder);
}

// Needs no fixture, but relies on no test before it leaving the receiver open.
TEST(OscClose, CostsNothingWhenNeverOpenedAndIsSafeTwice) {
    osc_close();
    osc_close();
    EXPECT_EQ(osc_enabled, 0);
    EXPECT_EQ(osc_local_port(), 0);
    EXPECT_EQ(osc_receive_loop(), 0);  // not enabled: returns at once
}
