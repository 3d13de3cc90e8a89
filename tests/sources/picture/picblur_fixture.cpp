// A private run folder for picblur's browse lines.
#include "tests/sources/picture/picblur_fixture.h"

#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// The process id in the name keeps test programs running side by side out of each other's folders,
// and existing files are overwritten, so a leftover folder does no harm. The working folder
// changes last, once all copies have succeeded.
PicblurDatFolder::PicblurDatFolder(bool gif_to_browse)
    : old_dir(fs::current_path()), work(fs::temp_directory_path() / ("velmora_picblur_" + std::to_string(getpid()))) {
    fs::create_directories(work / "dat" / "pictures" / "browse");
    fs::create_directories(work / "dat" / "pictures" / "empty");
    const fs::path shots = fs::path(VELMORA_BINARY_DIR) / "generated" / "dat" / "pictures" / "browse";
    for (int k = 1; k <= 5; ++k) {
        const std::string name = "shot" + std::to_string(k) + ".jpg";
        fs::copy_file(shots / name, work / "dat" / "pictures" / "browse" / name, fs::copy_options::overwrite_existing);
    }
    const fs::path generated = fs::path(VELMORA_BINARY_DIR) / "generated" / "dat" / "pictures";
    for (const char* name : {"orbit.gif", "tide.gif"})
        fs::copy_file(generated / name, work / "dat" / "pictures" / name, fs::copy_options::overwrite_existing);
    if (gif_to_browse)
        fs::copy_file(generated / "tide.gif", work / "dat" / "pictures" / "browse" / "clip.gif.jpg",
                      fs::copy_options::overwrite_existing);
    fs::current_path(work);
}

// The old working folder is restored before the private one is removed, so the process never
// stands in a deleted folder. Removal errors go into a variable and do not throw from the
// destructor.
PicblurDatFolder::~PicblurDatFolder() {
    fs::current_path(old_dir);
    std::error_code ignored;
    fs::remove_all(work, ignored);
}
