// The Songs menu: the song path and the list of song names the door picks
// from, added by hand or found in the song directory, and played here.
#pragma once

#include <string>
#include <vector>

#include "common/files/files.h"
#include "utility/screen_services.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {

void EditSongPath(ScreenServices& ui, UtilitySettings& settings);
void AddSongs(ScreenServices& ui, UtilitySettings& settings);
void DeleteSongs(ScreenServices& ui, UtilitySettings& settings);
void SearchSongs(ScreenServices& ui, const Files& files, UtilitySettings& settings);
void ListAndPlaySongs(ScreenServices& ui, const Files& files, UtilitySettings& settings);

// The ListBox text: every name with a blank on each side.
std::string SongListText(const std::vector<std::string>& songs);

// Adds `name` unless the list holds it already or is full; true when added.
bool AddSong(UtilitySettings& settings, const std::string& name);

}  // namespace yakka::cfg
