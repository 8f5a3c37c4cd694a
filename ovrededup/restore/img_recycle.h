#pragma once
// The file pool's recycler of temporary folders. The loaders hold one with
// each target; in this read-only system nothing ever sets its folder, so it
// never acts. Its operations live with the file pool.

#include <string>

class ImgRecycle {
public:
    std::string tmpDir;      // the current temporary folder
    std::string secondPath;
    int value = 0;
};
