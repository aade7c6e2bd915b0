/*
 * Runs PictureFolder::List on real temporary folders and compares the file names it returns, in
 * order. The cases cover filtering and letter case, digit runs compared by value, and a folder
 * that can't be opened.
 */
#include "platform/gallery/picture_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/file_test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Drops the folder part, which differs between runs, and keeps the order, so the expectations
// check sorting as well as content.
std::vector<std::string> Names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths)
        out.push_back(p.filename().string());
    return out;
}

TEST(PictureFolderTest, FoldersAndPicturesSortedByNameWithoutHiddenOrOtherFiles) {
    testing::TempFolder temp;
    const fs::path root = temp.path();
    // The folder "x.png" has to land among the folders: the directory test comes before the MIME
    // filter.
    for (const char* folder : {"liburan", "Anak", ".cache", "x.png", "Zoo"})
        fs::create_directory(root / folder);
    for (const char* file : {"z.png", "B.JPG", "a.jpeg", "notes.txt", ".secret.png", "c.gif",
                             "A.png", "b.png", "noext"})
        std::ofstream(root / file) << "x";
    // A link to a folder counts as a folder, under the link's own name.
    fs::create_symlink(root / "liburan", root / "tautan");

    const PictureFolder all = PictureFolder::List(root, "image/*");
    EXPECT_TRUE(all.error.empty());
    EXPECT_EQ(Names(all.folders),
              (std::vector<std::string>{"Anak", "liburan", "tautan", "x.png", "Zoo"}));
    // "a.jpeg" precedes "A.png" because the first letters tie and 'j' comes before 'p'; upper case
    // gives no priority.
    EXPECT_EQ(Names(all.pictures),
              (std::vector<std::string>{"a.jpeg", "A.png", "B.JPG", "b.png", "z.png"}));

    EXPECT_EQ(Names(PictureFolder::List(root, "image/png").pictures),
              (std::vector<std::string>{"A.png", "b.png", "z.png"}));
    EXPECT_EQ(Names(PictureFolder::List(root, "image/jpeg").pictures),
              (std::vector<std::string>{"a.jpeg", "B.JPG"}));
    EXPECT_TRUE(PictureFolder::List(root, "video/*").pictures.empty());
}

TEST(PictureFolderTest, NumbersInNamesSortByValue) {
    testing::TempFolder temp;
    for (const char* file : {"IMG_10.jpg", "IMG_2.jpg", "IMG_002.jpg", "img_1.png", "IMG_1a.png",
                             "IMG_9.jpg", "IMG_100.jpg", "IMG_.jpg"})
        std::ofstream(temp.path() / file) << "x";
    // '.' sorts before digits and letters, which puts "IMG_.jpg" first and "img_1.png" before
    // "IMG_1a.png"; 002 and 2 tie by value, so their bytes decide.
    EXPECT_EQ(Names(PictureFolder::List(temp.path(), "image/*").pictures),
              (std::vector<std::string>{"IMG_.jpg", "img_1.png", "IMG_1a.png", "IMG_002.jpg",
                                        "IMG_2.jpg", "IMG_9.jpg", "IMG_10.jpg", "IMG_100.jpg"}));
}

TEST(PictureFolderTest, AMissingFolderIsAnEmptyListingWithTheReason) {
    testing::TempFolder temp;
    const PictureFolder none = PictureFolder::List(temp.path() / "gone", "image/*");
    EXPECT_FALSE(none.error.empty());
    EXPECT_TRUE(none.folders.empty());
    EXPECT_TRUE(none.pictures.empty());
}

}  // namespace
}  // namespace engine
