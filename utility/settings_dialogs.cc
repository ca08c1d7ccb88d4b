/*
 * Turns a menu item into one or two dialogs and stores the answers in the settings at once. Yes/no
 * questions go through AskYesNo, and text through InputBox, where the Escape text leaves the old
 * value in place.
 */
#include "utility/settings_dialogs.h"

#include "utility/boxes.h"
#include "utility/text_util.h"

namespace yakka::cfg {
namespace {

constexpr char kYesNo[] = " Yes | No ";

// Returns 1 for yes, 2 for no and 0 for Escape; the current flag is passed in the same numbering.
int AskYesNo(ScreenServices& ui, const char* question, bool flag) {
  return ChoiceBox(ui, 25, 7, question, flag ? 1 : 2, kYesNo, true);
}

// Asked again while the sysop answers with Escape.
bool AskUntilAnswered(ScreenServices& ui, const char* question, bool flag) {
  int answer;
  do {
    answer = AskYesNo(ui, question, flag);
  } while (answer == 0);
  return answer == 1;
}

std::string AskText(ScreenServices& ui, const char* title, const std::string& value) {
  return InputBox(ui, 9, 9, title, value, 60, 60, true);
}

void EditMessageBoard(ScreenServices& ui, UtilitySettings& s) {
  // Taken once, so each new attempt starts from the stored board and not from the rejected number.
  std::string start = std::to_string(s.message_board);
  for (;;) {
    std::string typed = InputBox(ui, 30, 9, " Give message-board (1 - 200) ", start, 4, 20, true);
    // Escape and a non-number read as 0: the board stays.
    std::optional<int> board = LeadingInt16(typed);
    // 250 or -1 brings the box back, while 0 ends the dialog without a change.
    if (!board || *board < 0 || *board > 200) continue;
    if (*board >= 1) s.message_board = static_cast<int16_t>(*board);
    return;
  }
}

}  // namespace

void EditFunctionKey(ScreenServices& ui, UtilitySettings& settings, int n) {
  if (n < 1 || n > UtilitySettings::kFunctionKeys) return;
  std::string& command = settings.fkeys[static_cast<size_t>(n - 1)];
  std::string title = " Give command for F-Key " + std::to_string(n);
  std::string result = InputBox(ui, 9, 9, title, command, 60, 128, true);
  if (result != kEscapeText) command = result;
}

// True means that the item was handled here, even if Escape left its setting unchanged.
bool EditOption(ScreenServices& ui, UtilitySettings& s, int item) {
  switch (item) {
    case 1:
      // Asked once only: Escape's 0 is not 1, so it turns split screen off, where the other flags
      // are asked again.
      s.split_screen = AskYesNo(ui, " Start chatting in split-screen mode? ", s.split_screen) == 1;
      return true;
    case 2:
      EditMessageBoard(ui, s);
      return true;
    case 3: {
      std::string prompt = InputBox(ui, 9, 9, " Give yellprompt ", s.yell_prompt, 60, 60, true);
      if (prompt != kEscapeText) s.yell_prompt = prompt;
      return true;
    }
    case 4:
      s.ask_reason = AskUntilAnswered(ui, " Ask user for 'Reason for chat'? ", s.ask_reason);
      return true;
    case 5:
      s.autoprompt =
          AskUntilAnswered(ui, " Start chatting with Autoprompting activated? ", s.autoprompt);
      return true;
    case 6:
      s.capture = AskUntilAnswered(ui, " Start chatting with Capture activated? ", s.capture);
      if (s.capture) {
        // Upper-casing leaves the Escape text as it is, so the comparison still works; a typed
        // "esc" also counts as Escape. Capture stays on either way, with the old file name.
        std::string file = ToUpper(AskText(ui, " Give Capture-Filename ", s.capture_file));
        if (file != kEscapeText) s.capture_file = file;
      }
      return true;
    case 7:
      s.abbreviations = AskUntilAnswered(
          ui, " Start chatting with Abbreviations activated? ", s.abbreviations);
      return true;
    case 8: {
      std::string file = ToUpper(AskText(ui, " Give Log-Filename ", s.log_file));
      if (file != kEscapeText) s.log_file = file;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace yakka::cfg
