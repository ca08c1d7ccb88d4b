/*
 * Builds the whole control file as one string and hands it to Files to replace the old one.
 * Sections come in a fixed order with ";" lines between them, and a switch is written as a bare
 * key only when it is on, since a missing line means off to the reader. HeaderLine and TwoDigits
 * form the dated first line.
 */
#include "utility/control_file_writer.h"

#include "common/host/control_line.h"
#include "common/version.h"
#include "utility/text_util.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {
namespace {

constexpr char kMonths[] = "???JanFebMarAprMayJunJulAugSepOctNovDec";

std::string TwoDigits(int n) {
  // The remainder of a negative number is negative in C++, so 100 is added to keep both digits
  // valid: 1991 gives 91, and -5 gives 95.
  n = ((n % 100) + 100) % 100;
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::string HeaderLine(const LocalTime& now) {
  int month = (now.month >= 1 && now.month <= 12) ? now.month : 0;
  return std::string("; YAKKA ") + kVersionText + " Control file, Created with YAKKACFG " +
         kVersionText + " at " + TwoDigits(now.day) + "-" +
         std::string(kMonths + month * 3, 3) + "-" + TwoDigits(now.year) + " at " +
         TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
}

}  // namespace

std::string ControlFileText(const UtilitySettings& s, const LocalTime& now) {
  std::string text;
  auto line = [&text](const std::string& l) { text += l + "\r\n"; };
  line(HeaderLine(now));
  line(";");
  line(";");
  for (size_t day = 0; day < s.page_times.size(); ++day) {
    const PageTimes& t = s.page_times[day];
    // The reader ignores a day with one time, so such a day is left out.
    if (!t.start.empty() && !t.end.empty())
      line(std::string(kControlDayKeys[day]) + " " + t.start + " " + t.end);
  }
  line(";");
  if (!s.log_file.empty()) {
    line("LOGFILE " + s.log_file);
    line(";");
  }
  for (size_t n = 0; n < s.fkeys.size(); ++n)
    if (!s.fkeys[n].empty()) line("FKEY " + std::to_string(n + 1) + " " + s.fkeys[n]);
  line(";");
  line("SONGPATH " + s.song_path);
  line(";");
  for (const std::string& song : s.songs)
    if (!song.empty()) line("SONG " + song);
  line(";");
  if (s.split_screen) {
    line("SPLITSCREEN");
    line(";");
  }
  line("MSGBOARD " + std::to_string(s.message_board));
  line(";");
  line("YELLPROMPT " + s.yell_prompt);
  line(";");
  if (s.autoprompt) {
    line("AUTOPROMPT");
    line(";");
  }
  if (s.capture) {
    line("CAPTURE " + s.capture_file);
    line(";");
  }
  if (s.ask_reason) {
    line("REASON");
    line(";");
  }
  if (s.abbreviations) {
    line("ABBREVIATIONS");
    line(";");
  }
  // An empty bar gets no line, so reading the file back gives the default bar. The three colours
  // below write their default instead.
  if (!s.bar.empty()) line("BAR " + s.bar);
  line("SYSOPTEXT " + (s.sysop_text.empty() ? std::string("14,0") : s.sysop_text));
  line("USERTEXT " + (s.user_text.empty() ? std::string("11,0") : s.user_text));
  line("SYSTEM " + (s.system_text.empty() ? std::string("12,0") : s.system_text));
  line(";");
  line(";<EOF>");
  return text;
}

void SaveControlFile(const Files& files, const std::string& name, const UtilitySettings& settings,
                     const LocalTime& now) {
  // The text is complete before the file is touched.
  files.replace(name, ControlFileText(settings, now));
}

}  // namespace yakka::cfg
