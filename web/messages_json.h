// The message base and the page history as JSON for the page. Every text
// from a caller goes through JsonString, so it stays data in the page.
#pragma once

#include <string>
#include <vector>

#include "common/history/page_history.h"
#include "common/msgbase/message_base_reader.h"

namespace yakka {

// {"new":N,"highest":H,"messages":[{"number","board","date","time","from",
// "to","subject","received","damaged"}...],"problems":[...]}, oldest first.
std::string MessageListJson(const MessageBaseContents& contents);
// {"number",...,"lines":[...]}: the header's fields and the text's lines
// in UTF-8.
std::string MessageJson(const BaseMessage& message, const std::string& text);
// {"error":"..."}
std::string ErrorJson(const std::string& text);
// The summary of PageHistory::summarise, field for field.
std::string HistoryJson(const PageSummary& summary, const std::string& log_name);

}  // namespace yakka
