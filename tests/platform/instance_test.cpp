// Single instance: the lock file's place, a lock held elsewhere, and a lock file that is a link.
#include "platform/instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {
std::string temp_folder() {
    char pattern[] = "/tmp/velmora-instance-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

TEST(InstanceTest, LockPathFollowsTheRuntimeFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(instance_lock_path(), "/run/user/4242/velmora.lock");
    const std::string per_user = "/tmp/velmora-" + std::to_string(getuid()) + ".lock";
    setenv("XDG_RUNTIME_DIR", "relative/folder", 1);  // not a usable runtime folder
    EXPECT_EQ(instance_lock_path(), per_user);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(instance_lock_path(), per_user);
    if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

TEST(InstanceTest, ASecondHolderIsToldTheProgramRunsAndGetsTheLockOnceItIsGiven) {
    const std::string folder = temp_folder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/velmora.lock";

    // Another program holds the lock: its own open of the file, as flock sees two processes.
    const int other = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(instance_acquire(path), InstanceResult::already_running);
    ::close(other);  // the other program ends

    EXPECT_EQ(instance_acquire(path), InstanceResult::acquired);
    const int late = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(late, 0);
    EXPECT_NE(::flock(late, LOCK_EX | LOCK_NB), 0) << "the lock is held while the program runs";
    instance_release();
    EXPECT_EQ(::flock(late, LOCK_EX | LOCK_NB), 0) << "and given back by release";
    ::close(late);
    instance_release();  // a second release is harmless

    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
}

TEST(InstanceTest, ALockFileThatIsALinkOrCannotBeMadeFails) {
    const std::string folder = temp_folder();
    ASSERT_FALSE(folder.empty());
    const std::string target = folder + "/elsewhere";
    const std::string link = folder + "/velmora.lock";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(instance_acquire(link), InstanceResult::failed);
    EXPECT_NE(::access(target.c_str(), F_OK), 0) << "nothing was made through the link";
    EXPECT_EQ(instance_acquire(folder + "/missing/velmora.lock"), InstanceResult::failed);
    ::unlink(link.c_str());
    ::rmdir(folder.c_str());
}
}  // namespace
