// The file lookup over search folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "framework_fixture.h"
#include "show/file_finder.h"

TEST(FileFinder, FoldersThenTheBareName) {
    const std::string root = framework_scratch_folder();
    framework_write(root + "/other/a.txt", "abc");
    framework_write(root + "/here.txt", "x");
    framework_write(root + "/sub/deep.txt", "y");
    framework_write(root + "/back\\slash/b.txt", "z");
    ScopedChdir inside(root);

    fileFinder f;
    f.folders = {"data", "other"};
    EXPECT_EQ(f.finder_find_path("a.txt"), "other/a.txt");
    EXPECT_EQ(f.finder_find_dir("a.txt"), "other");
    EXPECT_EQ(f.finder_find_dir("here.txt"), ".");
    EXPECT_EQ(f.finder_find_dir("sub/deep.txt"), "sub");
    EXPECT_EQ(f.finder_find_dir("nothing.txt"), "");
    EXPECT_EQ(f.foundDir, "sub");  // kept from the last success
    EXPECT_EQ(f.foundPath, "nothing.txt");
    EXPECT_EQ(f.finder_find_path("nothing.txt"), "");

    // A back-slash inside a folder name is where the directory is cut.
    fileFinder slash;
    slash.folders = {"back\\slash"};
    EXPECT_EQ(slash.finder_find_dir("b.txt"), "back");

    fileFinder bare;
    EXPECT_EQ(bare.finder_open("here.txt", "r"), nullptr);  // no empty folder: the bare name is not tried
    bare.folders = {""};
    std::FILE* file = bare.finder_open("here.txt", "r");
    ASSERT_NE(file, nullptr);
    std::fclose(file);

    struct stat record {};
    fileFinder st;
    st.folders = {"data", "other"};
    EXPECT_TRUE(st.finder_stat("a.txt", &record));
    EXPECT_EQ(record.st_size, 3);
    EXPECT_FALSE(st.finder_stat("here.txt", &record));
}
