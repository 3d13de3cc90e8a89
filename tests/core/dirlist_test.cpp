// Folder searches (sorted, old-platform wildcards, "dat\" prefix) and file-name helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/dirlist.h"
#include "core/log.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

// A scratch folder that is also the working folder while a test runs:
//   top/a.crs, top/b.crs, top/old/c.crs, top/old/D.TGA
//   dat/velmora/combos/x.cmb, y.cmb, z.txt
//   Mixed/readme, Mixed/Notes.TXT
class DirListTest : public ::testing::Test {
protected:
    fs::path root;
    fs::path old_cwd;

    void SetUp() override {
        root = fs::path(VELMORA_BINARY_DIR) / ("dirlist_test_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "top" / "old");
        fs::create_directories(root / "dat" / "velmora" / "combos");
        fs::create_directories(root / "Mixed");
        touch(root / "top" / "a.crs");
        touch(root / "top" / "b.crs");
        touch(root / "top" / "old" / "c.crs");
        touch(root / "top" / "old" / "D.TGA");
        for (const char* name : {"x.cmb", "y.cmb", "z.txt"}) touch(root / "dat" / "velmora" / "combos" / name);
        touch(root / "Mixed" / "readme");
        touch(root / "Mixed" / "Notes.TXT");
        old_cwd = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::remove_all(root);
    }
};

TEST_F(DirListTest, StarDotStarTakesEveryEntrySorted) {
    EXPECT_EQ(count_dir_files("top\\*.*", true), 5);
    struct Entry { int n; const char* name; bool folder; } entries[] = {
        {0, ".", true}, {1, "..", true}, {2, "a.crs", false}, {3, "b.crs", false}, {4, "old", true}};
    for (auto& e : entries) {
        bool is_folder = !e.folder;
        const auto name = dir_file_name("top\\*.*", e.n, true, &is_folder);
        ASSERT_TRUE(name.has_value()) << e.n;
        EXPECT_EQ(*name, e.name);
        EXPECT_EQ(is_folder, e.folder) << e.name;
    }
    for (int n : {5, -1, 1000}) {
        bool is_folder = true;
        EXPECT_FALSE(dir_file_name("top\\*.*", n, true, &is_folder).has_value()) << n;
    }
    EXPECT_EQ(dir_file_name("top\\*.*", 2, true), "a.crs");  // is_folder may be absent
    // The whole search in one reading gives the same entries in the same order.
    const std::vector<DirEntry> all = dir_entries("top\\*.*", true);
    ASSERT_EQ(all.size(), std::size(entries));
    for (auto& e : entries) {
        EXPECT_EQ(all[size_t(e.n)].name, e.name);
        EXPECT_EQ(all[size_t(e.n)].is_folder, e.folder) << e.name;
    }
    EXPECT_TRUE(dir_entries("missing\\*.*", true).empty());
    EXPECT_TRUE(dir_entries(std::string(3000, 'a') + "\\*.*", true).empty());
}

TEST_F(DirListTest, PatternRules) {
    struct Case { const char* pattern; bool no_prefix; int count; } cases[] = {
        {"top\\*.crs", true, 2},
        {"top/*.crs", true, 2},
        {"top\\?.crs", true, 2},
        {"top\\A.CRS", true, 1},          // names compare without case
        {"top\\*.cr", true, 0},
        {"top\\*", true, 5},
        {"top\\o*", true, 1},
        {"top\\*.crs?", true, 0},
        {"top\\old\\*.*", true, 4},
        {"Mixed\\*.*", true, 4},          // ".", "..", readme (no dot) and Notes.TXT
        {"Mixed\\readme.*", true, 1},     // a trailing ".*" also takes the dotless name
        {"Mixed\\*.txt", true, 1},
        {"missing\\*.*", true, 0},
        {"top\\", true, 0},
        {"velmora\\combos\\*.cmb", false, 2},  // below "dat\"
        {"Velmora\\Combos\\*.CMB", false, 2},  // engine names reach the disk in lower case
        {"velmora\\combos\\*.cmb", true, 0},   // without the prefix it is another folder
        {"top\\*.crs", false, 0},
    };
    for (auto& c : cases) EXPECT_EQ(count_dir_files(c.pattern, c.no_prefix), c.count) << c.pattern;
    EXPECT_EQ(dir_file_name("velmora\\combos\\*.cmb", 1, false), "y.cmb");
}

TEST_F(DirListTest, AbsolutePathsKeepTheirCaseAndLongPatternsFindNothing) {
    const std::string absolute = (root / "Mixed").string() + "\\*.TXT";
    EXPECT_EQ(count_dir_files(absolute, true), 1);
    EXPECT_EQ(dir_file_name(absolute, 0, true), "Notes.TXT");  // the search reports names as they are
    const std::string long_pattern = std::string(300, 'a') + "\\*.*";
    EXPECT_EQ(count_dir_files(long_pattern, true), 0);
    EXPECT_FALSE(dir_file_name(std::string(3000, 'a') + "\\*.*", 0, true).has_value());
}

TEST_F(DirListTest, ListReportsFilesOfSubfoldersWithBareLowerCaseNames) {
    std::vector<std::string> names;
    log_reset_for_test();
    const int count = list_dir_files("top", [&](const std::string& name) { names.push_back(name); }, true);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(names, (std::vector<std::string>{"a.crs", "b.crs", "c.crs", "d.tga"}));
    ASSERT_EQ(log_count(), 1u);
    EXPECT_EQ(log_recent_text(1).at(0), "dir: top\\old");

    names.clear();
    EXPECT_EQ(list_dir_files("velmora", [&](const std::string& name) { names.push_back(name); }, false), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"x.cmb", "y.cmb", "z.txt"}));
    EXPECT_EQ(list_dir_files("nothing_here", [&](const std::string&) { ADD_FAILURE(); }, true), 0);
}

// A name is found as it stands, else in other letter case, one folder at a time; two entries
// that differ only in case leave it to no one.
TEST_F(DirListTest, NamesAreFoundInOtherLetterCaseWhereTheExactNameIsMissing) {
    fs::create_directories(root / "dat" / "Shots");
    touch(root / "dat" / "Shots" / "DSC_0002.JPG");
    touch(root / "dat" / "Shots" / "Twin.jpg");
    touch(root / "dat" / "Shots" / "TWIN.jpg");
    fs::create_symlink(root / "nothing", root / "dat" / "Shots" / "gone.jpg");
    const struct {
        const char* path;
        const char* found;  // "" when nothing is
        const char* reason;
    } cases[] = {
        {"top/a.crs", "top/a.crs", ""},
        {"Mixed/Notes.TXT", "Mixed/Notes.TXT", ""},
        {"mixed/notes.txt", "Mixed/Notes.TXT", ""},
        {"dat/shots/dsc_0002.jpg", "dat/Shots/DSC_0002.JPG", ""},
        {"dat//shots/dsc_0002.jpg", "dat//Shots/DSC_0002.JPG", ""},
        {"dat/Shots/Twin.jpg", "dat/Shots/Twin.jpg", ""},
        {"dat/shots/twin.jpg", "", "2 names match it but for letter case"},
        {"dat/shots/gone.jpg", "dat/Shots/gone.jpg", ""},  // a link to nothing stands there too
        {"dat/shots/none.jpg", "", "not found"},
        {"dat/none/a.jpg", "", "not found"},
        {"", "", "not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        const std::optional<std::string> found = dir_find_name(c.path, &reason);
        EXPECT_EQ(found.value_or(""), c.found);
        if (!found) {
            EXPECT_EQ(reason, c.reason);
        }
    }
    // An absolute path, from the root down.
    EXPECT_EQ(dir_find_name((root / "mixed" / "README").string()), (root / "Mixed" / "readme").string());
    // A search below "dat\" finds its folder in other letter case as well.
    EXPECT_EQ(count_dir_files("shots\\*.jpg", false), 4);  // the link too
    EXPECT_EQ(dir_file_name("shots\\dsc*.jpg", 0, false), "DSC_0002.JPG");
}

TEST_F(DirListTest, CurrentFolderAndDrives) {
    EXPECT_EQ(fs::path(get_current_dir()), fs::current_path());
    EXPECT_EQ(get_logical_drives(), 1u << 2);
}

TEST(FileNames, Extensions) {
    struct Case { const char* name; const char* ext; int out; } cases[] = {
        {"Start.CRS", "crs", 1}, {"start.crs", "CRS", 1}, {"crs", "crs", 0}, {"x.crsx", "crs", 0},
        {".crs", "crs", 1},      {"a.b.crs", "crs", 1},   {"", "crs", 0},    {"a.tga", "", 0},
        {"a.", "", 1},
    };
    for (auto& c : cases) EXPECT_EQ(has_extension(c.name, c.ext), c.out) << c.name << " / " << c.ext;
}

TEST(FileNames, ReplaceExtension) {
    struct Case { const char* name; const char* ending; const char* out; } cases[] = {
        {"clip.avi", "_t.tga", "clip_t.tga"},
        {"state\\intro.crs", ".tga", "state\\intro.tga"},
        {"old.set\\clip", ".tga", "old.tga"},  // the whole path is searched
        {".profile", ".tga", ".profile"},     // a dot at the first character is not seen
        {"noext", ".tga", "noext"},
        {"a.b.c", ".d", "a.b.d"},
        {"x.", ".tga", "x.tga"},
        {"", ".tga", ""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(replace_extension(c.name, c.ending), c.out) << c.name;
        std::string in_place = c.name;
        replace_extension_in_place(in_place, c.ending);
        EXPECT_EQ(in_place, c.out) << c.name;
    }
}

TEST(FileNames, PathParts) {
    struct Case { const char* path; const char* file; const char* folder; } cases[] = {
        {"c:\\a/b.txt", "b.txt", "c:\\a"},
        {"c:\\a\\b.txt", "b.txt", "c:\\a"},
        {"b.txt", "unchanged", ""},
        {"", "unchanged", ""},
        {"dir\\", "", "dir"},
        {"/root.txt", "root.txt", ""},
    };
    for (auto& c : cases) {
        std::string file = "unchanged";
        path_file_name(file, c.path);
        EXPECT_EQ(file, c.file) << c.path;
        EXPECT_EQ(path_folder(c.path), c.folder) << c.path;
    }
}

}  // namespace
