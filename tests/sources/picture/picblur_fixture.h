// A private run folder for picblur's browse lines: "dat/pictures/browse" holds the five
// generated JPEGs, "dat/pictures/empty" nothing, and "dat/pictures" the two generated GIFs;
// the working folder is there while it lives. With `gif_to_browse` the browse folder also
// holds "clip.gif.jpg", a copy of tide.gif that browsing opens as a GIF.
#pragma once
#include <filesystem>

class PicblurDatFolder {
public:
    explicit PicblurDatFolder(bool gif_to_browse = false);
    ~PicblurDatFolder();
    PicblurDatFolder(const PicblurDatFolder&) = delete;
    PicblurDatFolder& operator=(const PicblurDatFolder&) = delete;

private:
    std::filesystem::path old_dir, work;
};
