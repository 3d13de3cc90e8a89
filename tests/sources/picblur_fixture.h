// A private run folder for picblur's browse lines: "dat/pictures/browse" holds the five
// generated JPEGs, "dat/pictures/empty" nothing; the working folder is there while it lives.
#pragma once
#include <filesystem>

class PicblurDatFolder {
public:
    PicblurDatFolder();
    ~PicblurDatFolder();
    PicblurDatFolder(const PicblurDatFolder&) = delete;
    PicblurDatFolder& operator=(const PicblurDatFolder&) = delete;

private:
    std::filesystem::path old_dir, work;
};
