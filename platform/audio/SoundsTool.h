#pragma once
// The sound tool's work (the `unhooked-sounds` executable is a thin main
// around it): list the sound set, write sounds to WAV files, or print a
// rough picture of each sound (level over time and where its energy lies in
// frequency), for checking sounds without listening.
//
//   unhooked-sounds --list
//   unhooked-sounds --out DIR [names...]      every sound when no name is given
//   unhooked-sounds --describe [names...]
//   options: --sounds FILE (another sound set file), --help
//
// Exit codes: 0 done; 2 bad command line or bad sound set (the message
// names the file and the place); 1 a file could not be written.

#include <iosfwd>
#include <string>
#include <vector>

namespace platform {

int RunSoundsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace platform
