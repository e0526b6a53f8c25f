// unhooked-sounds: the sound set on the command line (see
// platform/audio/SoundsTool.h and docs/sounds.md).

#include "platform/audio/SoundsTool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return platform::RunSoundsTool(args, std::cout, std::cerr);
}
