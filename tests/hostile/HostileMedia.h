// The well-formed starting points of the hostile tests, which the tests
// break themselves; made with the ffmpeg command before the first test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Makes the media into `folder` (once per build folder; the script keeps
// what is already there and may run in two test programs at once).
inline void MakeHostileMedia(const std::string& folder)
{
    const std::string command =
        std::string("'" FRAMORY_SOURCE_DIR "/tests/hostile/make_hostile_media.sh' '") + folder + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}
