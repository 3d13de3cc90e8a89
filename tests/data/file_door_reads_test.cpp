// The data readers and a pipe at the name they read: each answers at once with a failure and
// the door's one line naming the file, where a blocking open would wait for a writer for good.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "core/log.h"
#include "data/files.h"
#include "data/gif.h"
#include "data/picture.h"
#include "data/tga.h"
#include "platform/file_open.h"
#include "tests/data/datapack_fixture.h"

namespace {

TEST(FileDoorReads, EveryDataReaderRefusesAPipeAtOnceWithOneLine) {
    TempFolder folder;
    WorkingFolder here{folder.path()};
    ASSERT_EQ(::mkdir("dat", 0755), 0);
    struct Case {
        const char* what;
        const char* pipe;  // planted, relative to the working folder
        std::function<bool()> read;  // true when the read failed as it should
    };
    const Case cases[] = {
        {"load_file from disk", "pipe.txt",
         [] {
             uint8_t* data = nullptr;
             return load_file("pipe.txt", &data, true) == -1;
         }},
        {"open_data_file", "dat/pipe.lst", [] { return open_data_file("pipe.lst") == -1; }},
        {"data_file_exists", "dat/there.lst", [] { return data_file_exists("there.lst") == 0; }},
        {"tga_load", "pipe.tga",
         [] {
             Picture picture;
             return tga_load("pipe.tga", 0, picture) != 0;
         }},
        {"jpeg_load", "pipe.jpg",
         [] {
             Picture picture;
             return jpeg_load("pipe.jpg", 0, picture) == 0;
         }},
        {"gif_load_file", "pipe.gif", [] { return gif_load_file("pipe.gif") == nullptr; }},
    };
    file_set_report(log_line);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::mkfifo(c.pipe, 0644), 0);
        log_reset_for_test();
        auto answer = std::async(std::launch::async, c.read);
        if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the read of " << c.pipe << " waits on the pipe";
            const int release = ::open(c.pipe, O_WRONLY | O_NONBLOCK);
            answer.wait();
            if (release >= 0) ::close(release);
            continue;
        }
        EXPECT_TRUE(answer.get());
        EXPECT_TRUE(log_contains(std::string(c.pipe) + " is a pipe, not a plain file: not read"));
    }
    file_set_report(nullptr);
}

}  // namespace
