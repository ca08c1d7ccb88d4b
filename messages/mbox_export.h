// The messages as an mbox (the "mboxrd" kind: a body line starting with
// "From ", after any ">", gets one more ">"), for any mail program. Texts
// become UTF-8; names and subjects outside ASCII are RFC 2047 words.
#pragma once

#include <string>

#include "common/msgbase/message_base_reader.h"

namespace yakka {

// One message: its "From " line, the header, a blank line, the body and
// the blank line that ends it.
std::string MboxMessage(const BaseMessage& message, const std::string& text);

// The base keeps names, not mail addresses: a From: gets one made from the
// name, in a domain that can never be delivered to.
inline constexpr const char* kMailDomain = "yakka.invalid";
// "Anna.Caller@yakka.invalid" for "Anna Caller".
std::string MailAddress(const std::string& cp437_name);

// "Thu, 21 Mar 1991 14:07:00 -0000" from the header's "mm-dd-yy" and
// "hh:mm" (years 80 to 99 are 19xx, the rest 20xx); empty when they are
// not a date and a time.
std::string MailDate(const std::string& header_date, const std::string& header_time);

}  // namespace yakka
