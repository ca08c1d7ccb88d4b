/*
 * Moves numbers and length-prefixed texts in and out of a record through ByteAt() and PutByteAt(),
 * the two functions that touch its bytes. The bounds check for reads and the zero-filled growth
 * for writes therefore sit in one place each.
 */
#include "common/files/host_fields.h"

#include <algorithm>

namespace yakka {

uint8_t ByteAt(std::string_view record, size_t at) {
  return at < record.size() ? static_cast<uint8_t>(record[at]) : 0;
}

uint16_t Uint16At(std::string_view record, size_t at) {
  return static_cast<uint16_t>(ByteAt(record, at) | (ByteAt(record, at + 1) << 8));
}

int16_t Int16At(std::string_view record, size_t at) {
  return static_cast<int16_t>(Uint16At(record, at));
}

std::string TextAt(std::string_view record, size_t at, size_t capacity) {
  size_t length = std::min<size_t>(ByteAt(record, at), capacity);
  std::string text;
  text.reserve(length);
  for (size_t i = 0; i < length; ++i) text += static_cast<char>(ByteAt(record, at + 1 + i));
  return text;
}

void PutByteAt(std::string& record, size_t at, uint8_t value) {
  if (record.size() <= at) record.resize(at + 1, '\0');
  record[at] = static_cast<char>(value);
}

// Fills the whole field of capacity + 1 bytes: "AB" with capacity 4 gives 2, 'A', 'B', 0, 0, so
// nothing of a longer earlier text remains. The capacity must fit the length byte, 255 at most.
void PutTextAt(std::string& record, size_t at, size_t capacity, std::string_view text) {
  const size_t length = std::min(text.size(), capacity);
  PutByteAt(record, at, static_cast<uint8_t>(length));
  for (size_t i = 0; i < capacity; ++i)
    PutByteAt(record, at + 1 + i, i < length ? static_cast<uint8_t>(text[i]) : 0);
}

void PutUint16At(std::string& record, size_t at, uint16_t value) {
  PutByteAt(record, at, static_cast<uint8_t>(value & 0xFF));
  PutByteAt(record, at + 1, static_cast<uint8_t>(value >> 8));
}

void PutInt16At(std::string& record, size_t at, int16_t value) {
  PutUint16At(record, at, static_cast<uint16_t>(value));
}

}  // namespace yakka
