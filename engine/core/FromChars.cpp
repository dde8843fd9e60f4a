#include "engine/core/FromChars.h"

#include <locale.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

// Makes strtod read '.' as the decimal point whatever locale the program set, for one call.
class CLocaleScope {
 public:
  CLocaleScope() : previous_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  static locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
  }
  locale_t previous_;
};

template <class T>
T Strtod(const char* text, char** end) {
  if constexpr (std::is_same_v<T, float>) {
    return std::strtof(text, end);
  } else {
    return std::strtod(text, end);
  }
}

template <class T>
std::from_chars_result Parse(const char* first, const char* last, T& value) {
  const std::from_chars_result invalid{first, std::errc::invalid_argument};
  // strtod skips spaces and takes a '+'; from_chars does neither.
  if (first == last || std::isspace(static_cast<unsigned char>(*first)) || *first == '+')
    return invalid;
  const std::string text(first, last);  // strtod needs the end marked
  const std::size_t digits = text[0] == '-' ? 1 : 0;
  // The general format has no hex prefix: "0x1p3" is the number 0 followed by "x1p3".
  if (text.size() > digits + 1 && text[digits] == '0' &&
      (text[digits + 1] == 'x' || text[digits + 1] == 'X')) {
    value = digits ? -T(0) : T(0);
    return {first + digits + 1, std::errc()};
  }
  char* end = nullptr;
  errno = 0;
  T parsed;
  {
    CLocaleScope c;
    parsed = Strtod<T>(text.c_str(), &end);
  }
  const std::size_t used = static_cast<std::size_t>(end - text.c_str());
  if (used == 0) return invalid;
  if (errno == ERANGE) return {first + used, std::errc::result_out_of_range};
  value = parsed;
  return {first + used, std::errc()};
}

}  // namespace

std::from_chars_result FromCharsViaStrtod(const char* first, const char* last, double& value) {
  return Parse(first, last, value);
}

std::from_chars_result FromCharsViaStrtod(const char* first, const char* last, float& value) {
  return Parse(first, last, value);
}

}  // namespace engine
