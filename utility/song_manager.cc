#include "utility/song_manager.h"

#include <algorithm>

#include "common/files/file_error.h"
#include "utility/boxes.h"
#include "utility/song_directory.h"
#include "utility/song_player.h"
#include "utility/text_util.h"

namespace yakka::cfg {

// The bar separates entries, so entry n of the box is songs[n - 1]: "A" and "B" give " A | B ".
std::string SongListText(const std::vector<std::string>& songs) {
  std::string text;
  for (size_t i = 0; i < songs.size(); ++i) {
    if (i > 0) text += '|';
    text += " " + songs[i] + " ";
  }
  return text;
}

// The comparison is exact, so names must come in upper case for "one.sng" and "ONE.SNG" to count
// as one; both callers see to that.
bool AddSong(UtilitySettings& settings, const std::string& name) {
  auto& songs = settings.songs;
  if (std::find(songs.begin(), songs.end(), name) != songs.end()) return false;
  // The list has room for exactly as many names as the reader takes.
  if (static_cast<int>(songs.size()) >= UtilitySettings::kMaxSongs) return false;
  songs.push_back(name);
  return true;
}

void EditSongPath(ScreenServices& ui, UtilitySettings& s) {
  std::string path = ToUpper(InputBox(ui, 9, 9, " Give Song-Path ", s.song_path, 60, 60, true));
  if (path == kEscapeText) return;
  s.song_path = WithDirectorySeparator(path);
}

void AddSongs(ScreenServices& ui, UtilitySettings& s) {
  for (;;) {
    std::string name = ToUpper(InputBox(ui, 25, 9, " Give song-filename ", "", 12, 12, true));
    if (name == kEscapeText) return;
    AddSong(s, name);
  }
}

void DeleteSongs(ScreenServices& ui, UtilitySettings& s) {
  if (s.songs.empty()) {
    ChoiceBox(ui, 25, 9, " No songs to delete! ", 1, " Press Enter ", true);
    return;
  }
  // The list text is built anew on each round because a deletion moves the later entries up by
  // one.
  while (!s.songs.empty()) {
    int chosen = ListBox(ui, 25, 7, 12, SongListText(s.songs), 1, true);
    if (chosen < 1 || chosen > static_cast<int>(s.songs.size())) return;
    const std::string& name = s.songs[static_cast<size_t>(chosen - 1)];
    if (ChoiceBox(ui, 25, 7, " Delete " + name + "? ", 1, " Yes | No ", true) == 1)
      s.songs.erase(s.songs.begin() + (chosen - 1));
  }
}

void SearchSongs(ScreenServices& ui, const Files& files, UtilitySettings& s) {
  if (s.song_path.empty()) {
    ChoiceBox(ui, 15, 8, " No SONGPATH defined! ", 1, " Press Enter ", true);
    return;
  }
  int found = 0;
  for (const std::string& name : SongDirectoryNames(files, s.song_path))
    if (AddSong(s, name)) ++found;
  ChoiceBox(ui, 10, 7, " Found " + std::to_string(found) + " new songs in " + s.song_path + " ",
            1, " Press Enter ", true);
}

void ListAndPlaySongs(ScreenServices& ui, const Files& files, UtilitySettings& s) {
  if (s.songs.empty()) {
    ChoiceBox(ui, 25, 9, " No songs to list! ", 1, " Press Enter ", true);
    return;
  }
  for (;;) {
    int chosen = ListBox(ui, 25, 7, 12, SongListText(s.songs), 1, true);
    if (chosen < 1 || chosen > static_cast<int>(s.songs.size())) return;
    // Path and name are joined as they stand, which is why EditSongPath ends the path with a
    // separator.
    std::string file = s.song_path + s.songs[static_cast<size_t>(chosen - 1)];
    std::vector<std::string> lines;
    try {
      lines = files.read_lines(file);
    } catch (const FileError& e) {
      // A song that cannot be read is told about; the sysop's unsaved
      // changes are not lost over it.
      ChoiceBox(ui, 10, 8, " Cannot play " + file + ": | " + e.what() + " ", 1, " Press Enter ",
                true);
      continue;
    }
    // Saved before the message is drawn, so that the restore after the song brings back what was
    // there before it.
    ui.save_screen();
    MessageWindow(ui, " | Playing " + file + " | | Press any key to stop playing... | ",
                  MessageStyle::kNotice);
    PlaySong(ui, lines);
    ui.terminal().speaker().silence();
    ui.restore_screen();
  }
}

}  // namespace yakka::cfg
