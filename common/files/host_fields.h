// Fields of the host BBS's fixed-layout records, read and written byte by
// byte: numbers little-endian, a text of capacity N as a length byte and N
// character bytes. Reads past the end of the bytes give zeros, so a record
// cut short reads as if the rest were zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yakka {

uint8_t ByteAt(std::string_view record, size_t at);
uint16_t Uint16At(std::string_view record, size_t at);
int16_t Int16At(std::string_view record, size_t at);

// The first L characters after the length byte L; a length byte larger than
// the capacity reads the whole field.
std::string TextAt(std::string_view record, size_t at, size_t capacity);

// Writes a 16-bit number; the record grows with zeros when it is too short.
void PutInt16At(std::string& record, size_t at, int16_t value);
void PutUint16At(std::string& record, size_t at, uint16_t value);
void PutByteAt(std::string& record, size_t at, uint8_t value);
// A text of `capacity`: the length byte, the characters, zeros after them;
// a longer text is cut to the field.
void PutTextAt(std::string& record, size_t at, size_t capacity, std::string_view text);

}  // namespace yakka
