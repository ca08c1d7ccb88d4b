// One fuzz target: a function over the bytes of one input. Built two ways:
// with YAKKA_FUZZER_MAIN it is the libFuzzer entry point of its own binary;
// without, it registers itself so the regression test of the normal build
// feeds the kept inputs through the very same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yakka::fuzz {

using Entry = void (*)(std::string_view data);

struct Registration {
  Registration(const char* name, Entry entry);
};
std::vector<std::pair<std::string, Entry>>& Registry();

// A scratch directory on tmpfs made once per process and removed at its
// end; readers that take a file name read the input from here.
const std::string& ScratchDir();
// Writes `bytes` as `name` in the scratch directory; gives its path.
std::string WriteScratch(const std::string& name, std::string_view bytes);

// An invariant the code under test promised: a failure aborts, so the
// fuzzer keeps the input.
[[noreturn]] void Fail(const char* condition, const char* file, int line);

// Cuts the input into the parts a target needs: the text before the first
// `separator` byte, then the rest.
std::pair<std::string_view, std::string_view> SplitAt(std::string_view data, char separator);

}  // namespace yakka::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::yakka::fuzz::Fail(#condition, __FILE__, __LINE__))

#ifdef YAKKA_FUZZER_MAIN
#define YAKKA_FUZZ_TARGET(name)                                                     \
  static void name##_entry(std::string_view data);                                 \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {       \
    name##_entry(std::string_view(reinterpret_cast<const char*>(bytes), size));    \
    return 0;                                                                      \
  }                                                                                \
  static void name##_entry(std::string_view data)
#else
#define YAKKA_FUZZ_TARGET(name)                                                     \
  static void name##_entry(std::string_view data);                                 \
  static const ::yakka::fuzz::Registration name##_registration(#name, name##_entry); \
  static void name##_entry(std::string_view data)
#endif
