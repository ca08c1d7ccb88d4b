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
// One page of the list, newest first: {"new","highest","total","matching",
// "messages":[rows of MessageListJson],"more","problems"}. `selected` are
// the messages a filter lets through, oldest first; the page holds up to
// `limit` of those numbered below `before` (0: from the newest); `more`
// says whether older ones are left.
std::string MessagePageJson(const MessageBaseContents& contents, const std::vector<const BaseMessage*>& selected,
                            int limit, int before);
// The base's state for the pages' banner and count: {"new","highest",
// "total","added":[rows]}, the rows being `added`, oldest first.
std::string MessageStateJson(const MessageBaseContents& contents, const std::vector<const BaseMessage*>& added);
// {"number",...,"lines":[...]}: the header's fields and the text's lines
// in UTF-8.
std::string MessageJson(const BaseMessage& message, const std::string& text);
// {"error":"..."}
std::string ErrorJson(const std::string& text);
// The summary of PageHistory::summarise, field for field.
std::string HistoryJson(const PageSummary& summary, const std::string& log_name);

}  // namespace yakka
