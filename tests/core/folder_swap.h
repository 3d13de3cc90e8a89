// A save's folder swapped for a link to another folder while the save runs, as a racer could:
// right before the n-th system call the writer makes, the folder moves aside and a link to the
// outside folder takes its name. A test runs a save once for each n, until a run in which no
// call came to the swap, so every step of the save has had the swap before it.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/log.h"

struct FolderSwap {
    std::string folder;   // the save's folder, as the save names it
    std::string aside;    // where the folder goes
    std::string outside;  // the folder the link leads to (absolute)
    int at = 0;           // the call the swap comes before
    int calls = 0;
    bool swapped = false;
    bool once_there = false;    // the swap waits for the folder to stand (one the save makes itself)
    bool opened_after = false;  // a save opened the folder by its name after the swap (and so followed the link)
    std::vector<std::string> failed;  // what the swap could not do
};
inline FolderSwap folder_swap;

inline void folder_swap_step() {
    if (++folder_swap.calls != folder_swap.at) return;
    struct stat info {};
    if (folder_swap.once_there && ::lstat(folder_swap.folder.c_str(), &info) != 0) {
        ++folder_swap.at;  // not made yet: before the next call
        return;
    }
    if (std::rename(folder_swap.folder.c_str(), folder_swap.aside.c_str()) != 0)
        folder_swap.failed.push_back("move " + folder_swap.folder);
    else if (::symlink(folder_swap.outside.c_str(), folder_swap.folder.c_str()) != 0)
        folder_swap.failed.push_back("link " + folder_swap.folder);
    else
        folder_swap.swapped = true;
}

inline const AtomicFileCalls folder_swapping_calls = {
    [](int dir, const char* name, int flags, mode_t mode) {
        folder_swap_step();
        // A save's own open of its folder (one that only walks a path asks for no reading), by
        // the whole name or, following a link, by the last part from the link's folder.
        // One that refuses a link at the name (a folder the save made) follows nothing.
        const std::string whole = folder_swap.folder, last = whole.substr(whole.rfind('/') + 1);
        const int fd = atomic_file_real_calls.openat(dir, name, flags, mode);
        if (fd >= 0 && folder_swap.swapped && (flags & O_DIRECTORY) && !(flags & O_PATH) && !(flags & O_NOFOLLOW) &&
            (dir == AT_FDCWD ? whole == name : last == name))
            folder_swap.opened_after = true;
        return fd;
    },
    [](int fd) {
        folder_swap_step();
        return atomic_file_real_calls.fsync(fd);
    },
    [](int fd) {
        folder_swap_step();
        return atomic_file_real_calls.close(fd);
    },
    [](int from_dir, const char* from, int to_dir, const char* to) {
        folder_swap_step();
        return atomic_file_real_calls.renameat(from_dir, from, to_dir, to);
    },
    [](int from_dir, const char* from, int to_dir, const char* to) {
        folder_swap_step();
        return atomic_file_real_calls.rename_new(from_dir, from, to_dir, to);
    },
    [](int from_dir, const char* from, int to_dir, const char* to) {
        folder_swap_step();
        return atomic_file_real_calls.linkat(from_dir, from, to_dir, to);
    },
    [](int dir, const char* name) {
        folder_swap_step();
        return atomic_file_real_calls.unlinkat(dir, name);
    },
    [](int dir, const char* name, mode_t mode) {
        folder_swap_step();
        return atomic_file_real_calls.mkdirat(dir, name, mode);
    },
    [](int dir, const char* name, struct stat* info) {
        folder_swap_step();
        return atomic_file_real_calls.fstatat(dir, name, info);
    },
    [](int fd, mode_t mode) {
        folder_swap_step();
        return atomic_file_real_calls.fchmod(fd, mode);
    },
};

// Runs `save` with the swap before call `at`; the writer's own calls come back after it.
template <typename Save>
void run_with_folder_swap(int at, Save save, bool once_there = false) {
    folder_swap.at = at;
    folder_swap.once_there = once_there;
    folder_swap.calls = 0;
    folder_swap.swapped = false;
    folder_swap.opened_after = false;
    folder_swap.failed.clear();
    atomic_noted_reset_for_test();
    atomic_file_calls = folder_swapping_calls;
    save();
    atomic_file_calls = atomic_file_real_calls;
}

// What a folder holds: each file's name, mode and bytes, to see that nothing in it changed.
struct FolderEntry {
    std::string name;
    unsigned mode = 0;
    std::string bytes;
    bool operator==(const FolderEntry&) const = default;
};
inline std::vector<FolderEntry> folder_entries(const std::string& path) {
    std::vector<FolderEntry> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0) continue;
        FolderEntry seen{entry.path().lexically_relative(path).string(), static_cast<unsigned>(info.st_mode & 07777),
                         {}};
        if (S_ISREG(info.st_mode)) {
            std::FILE* file = std::fopen(entry.path().c_str(), "rb");
            char buffer[4096];
            for (size_t got; file && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                seen.bytes.append(buffer, got);
            if (file) std::fclose(file);
        }
        out.push_back(seen);
    }
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return out;
}

// Whether the log has a line with `text` since entry `from` (a log_count()).
inline bool logged_since(size_t from, const std::string& text) {
    for (const std::string& line : log_recent_text(log_count() - from))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The names of the files in `place` (not below it) that begin with `prefix`, in order.
inline std::vector<std::string> folder_swap_files(const std::string& place, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(place, error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What every save meets after a run with the swap (`root` the test's folder, `outside_before`
// what the outside folder held, `from` a log_count() before the run): the log says where the
// folder leads exactly when the save opened it after the swap; no temporary file is left below
// `root`; the outside folder lost or changed nothing, and gained nothing unless the save opened
// it through the link; and the save wrote in one folder only: no file beginning with `prefix`
// stands in the other. Returns that folder: the save's own when no swap came, else the one it
// had open (moved aside) or, opened after the swap, the outside one.
inline std::string folder_swap_checked(const std::string& root,
                                       const std::vector<FolderEntry>& outside_before, size_t from,
                                       const std::string& prefix) {
    EXPECT_TRUE(folder_swap.failed.empty());
    EXPECT_EQ(logged_since(from, "the folder " + folder_swap.folder + " leads to " + folder_swap.outside),
              folder_swap.opened_after);
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    const std::vector<FolderEntry> outside_after = folder_entries(folder_swap.outside);
    for (const FolderEntry& entry : outside_before)
        EXPECT_NE(std::find(outside_after.begin(), outside_after.end(), entry), outside_after.end())
            << entry.name;
    if (!folder_swap.opened_after) {
        EXPECT_EQ(outside_after, outside_before);
    }
    if (folder_swap.opened_after) {
        EXPECT_EQ(folder_swap_files(folder_swap.aside, prefix), std::vector<std::string>{})
            << "files of the save outside the folder it wrote in";
    }
    return !folder_swap.swapped       ? folder_swap.folder
           : folder_swap.opened_after ? folder_swap.outside
                                      : folder_swap.aside;
}

// A save that makes its folders (`made`, below the test's folder `root`, is the last of them,
// the one its files go in), with `swapped` (`made` or a folder above it that the save makes too)
// swapped for a link to `outside` once it stands, before each call of the save in turn. `reset`
// lays the folders out anew (`made` and `swapped` not there; `outside` with files of its own),
// `save` runs the save (true when it reports success), and `check(saved, landed, from)` is
// told where the save's files must all be (the made folder, moved aside with the swapped one)
// and a log_count() from before the run. What every run meets: nothing is made, changed or
// left where the link leads (no folder either) and no temporary file anywhere (`prefix` begins
// the names of the save's files).
template <typename Reset, typename Save, typename Check>
void folder_swap_making(const std::string& root, const std::string& swapped, const std::string& made,
                        const std::string& outside, const std::string& prefix, Reset reset, Save save, Check check) {
    for (int at = 1;; ++at) {
        SCOPED_TRACE(swapped + " swapped before call " + std::to_string(at));
        reset();
        const std::vector<FolderEntry> outside_before = folder_entries(outside);
        folder_swap.folder = swapped;
        folder_swap.aside = swapped + ".aside";
        folder_swap.outside = outside;
        const size_t from = log_count();
        bool saved = false;
        run_with_folder_swap(at, [&] { saved = save(); }, true);
        EXPECT_FALSE(folder_swap.opened_after) << "a folder the save made was followed through a link";
        const std::string base = folder_swap_checked(root, outside_before, from, prefix);
        EXPECT_EQ(folder_entries(outside), outside_before) << "the place the link leads to changed";
        const std::string landed = folder_swap.swapped ? base + made.substr(swapped.size()) : made;
        check(saved, landed, from);
        if (!folder_swap.swapped) break;
    }
}
