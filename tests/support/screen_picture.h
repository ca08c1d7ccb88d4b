// A terminal's screen as tmux captures it with its colours
// (capture-pane -p -e: rows of text and SGR sequences) drawn as an SVG
// picture, for the guide: the door's screens as they look, and text that
// stays text.
#pragma once

#include <string>

namespace yakka::test {

// The picture of `capture`, `columns` wide, one row per line. Bold
// brightens the eight basic colours, as the PC's screen does.
std::string ScreenPicture(const std::string& capture, int columns);

}  // namespace yakka::test
