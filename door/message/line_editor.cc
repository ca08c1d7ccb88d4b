#include "door/message/line_editor.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/keyboard/key.h"
#include "door/door_error.h"
#include "common/host/formatters.h"
#include "door/run_values.h"
#include "common/host/text.h"

namespace yakka {

namespace {

// The message file and its scratch file hold the caller's text: made here
// afresh, never written through a link planted under their names.
constexpr Files::Links kFresh = Files::Links::kRefuse;

constexpr std::string_view kRuler =
    "    0---------1---------2---------3---------4---------5---------6---------7";

// Text only: a control character in a line would become a control code when
// the line is listed, and an extended local key (0) is no character at all.
bool Typeable(uint8_t code) { return code >= 32 && !keys::Erases(code); }

// The message file's lines. The editor writes each with CR LF and a line
// holds neither, so splitting on CR LF gives back exactly what was written.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(kLineEnd, start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The scratch file lives beside the message file: both in the current
// directory, unless the message file is given with a directory.
std::string ScratchFileBeside(const std::string& message_file) {
  const size_t slash = message_file.find_last_of("/\\");
  const std::string directory = slash == std::string::npos ? "" : message_file.substr(0, slash + 1);
  return directory + kDeletionScratchFile;
}

class LineEditor {
 public:
  LineEditor(Terminal& terminal, const std::string& message_file)
      : terminal_(terminal),
        files_(*terminal.services().files),
        file_(message_file),
        scratch_(ScratchFileBeside(message_file)) {}

  bool run() {
    terminal_.send(std::string(kLineEnd) + terminal_.colour(10, 0) +
                   "Enter a empty-line or press Esc for options." + kLineEnd + kLineEnd +
                   terminal_.colour(15, 0) + std::string(kRuler));
    files_.write_all(file_, "", kFresh);
    try {
      return edit();
    } catch (const DoorEnd&) {
      keep_line_under_way();
      throw;
    }
  }

 private:
  bool edit() {
    for (;;) {
      type_lines();
      for (;;) {
        const char choice = menu();
        if (choice == 'S') return true;
        if (choice == 'Q') return false;
        if (choice == 'C') break;
        if (choice == 'L') list();
        if (choice == 'D') delete_line();
      }
    }
  }

  // The door ends (a hang-up, a stop signal) while the caller types: the
  // line under way joins the finished ones, so the file holds all of it.
  void keep_line_under_way() noexcept {
    const std::string& line = typing_.empty() ? carry_ : typing_;
    if (line.empty()) return;
    try {
      files_.append(file_, line + kLineEnd, kFresh);
    } catch (const std::exception&) {
    }
  }

  // Lines until the caller gives an empty one (or the editor is full).
  void type_lines() {
    for (;;) {
      if (line_number_ > kEditorMaxLines) {
        terminal_.send(std::string(kLineEnd) + terminal_.colour(12, 0) +
                       "No more lines, 99 is the maximum...");
        return;
      }
      typing_ = carry_;
      carry_.clear();
      terminal_.send(std::string(kLineEnd) + number_prefix(line_number_) + typing_);
      if (!type_line(typing_)) return;
    }
  }

  // Keys until the line is done; false for an empty one.
  bool type_line(std::string& line) {
    for (;;) {
      const uint8_t code = terminal_.wait_key();
      if (keys::Erases(code)) {
        if (line.empty()) continue;
        line.pop_back();
        terminal_.send("\b \b");
      } else if (code == keys::kEnter) {
        break;
      } else if (code == keys::kEscape) {
        line.clear();
        break;
      } else if (Typeable(code)) {
        line += static_cast<char>(code);
        if (static_cast<int>(line.size()) > kEditorLineWidth) {
          wrap(line);
          line.clear();
          return true;
        }
        terminal_.send(std::string_view(&line.back(), 1));
      }
    }
    if (line.empty()) return false;
    write_line(line);
    line.clear();
    return true;
  }

  // The 71st character: the line breaks after its last blank (from column
  // 2 on), else after column 70, and the rest starts the next line.
  void wrap(const std::string& line) {
    size_t cut = kEditorLineWidth;
    for (size_t k = kEditorLineWidth; k >= 2; --k) {
      if (line[k - 1] == ' ') {
        cut = k;
        break;
      }
    }
    const std::string carried = line.substr(cut);
    terminal_.send(std::string(carried.size(), '\b') + std::string(carried.size(), ' '));
    write_line(TrimRight(line.substr(0, cut)));
    carry_ = TrimLeft(carried);
  }

  void write_line(const std::string& line) {
    files_.append(file_, line + kLineEnd, kFresh);
    ++line_number_;
  }

  std::string number_prefix(int number) const {
    return terminal_.colour(11, 0) + ZeroPadded(2, number) + terminal_.colour(9, 0) + "> " +
           terminal_.colour(15, 0);
  }

  char menu() {
    const auto hot = [this](char letter, std::string_view rest) {
      return terminal_.colour(14, 0) + letter + terminal_.colour(10, 0) + std::string(rest);
    };
    terminal_.send(std::string(kLineEnd) + kLineEnd + terminal_.colour(10, 0) + "(" +
                   hot('S', ")ave  (") + hot('D', ")elete  (") + hot('C', ")ontinue  (") +
                   hot('L', ")ist  (") + hot('Q', ")uit : "));
    char choice;
    do {
      choice = ToUpper(std::string(1, static_cast<char>(terminal_.wait_key())))[0];
    } while (std::string_view("SDCLQ").find(choice) == std::string_view::npos);
    terminal_.send(kLineEnd);
    return choice;
  }

  void list() {
    terminal_.send(kLineEnd);
    const std::vector<std::string> lines = SplitLines(files_.read_all(file_));
    for (size_t i = 0; i < lines.size(); ++i) {
      terminal_.send(number_prefix(static_cast<int>(i + 1)) + lines[i] + kLineEnd);
    }
  }

  void delete_line() {
    terminal_.send(std::string(kLineEnd) + terminal_.colour(11, 0) +
                   "Give line-number of line to delete: " + terminal_.colour(14, 0));
    std::string answer;
    const int64_t number = LeadingNumber(terminal_.read_line(answer, 2));
    if (number < 1 || number >= line_number_) return;

    std::vector<std::string> lines = SplitLines(files_.read_all(file_));
    std::string kept;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (static_cast<int64_t>(i + 1) != number) kept += lines[i] + kLineEnd;
    }
    files_.write_all(scratch_, kept, kFresh);
    files_.write_all(file_, files_.read_all(scratch_), kFresh);
    files_.remove(scratch_);
    --line_number_;
    terminal_.send(std::string(kLineEnd) + terminal_.colour(12, 0) + "Line deleted...");
  }

  Terminal& terminal_;
  const Files& files_;
  const std::string file_;
  const std::string scratch_;
  int line_number_ = 1;  // the line being typed: one more than the file holds
  std::string carry_;    // the wrapped-off end of the last line
  std::string typing_;   // the line under way, not yet in the file
};

}  // namespace

bool RunLineEditor(Terminal& terminal, const std::string& message_file) {
  return LineEditor(terminal, message_file).run();
}

}  // namespace yakka
