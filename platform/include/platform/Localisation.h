// The localisation table: visible texts by term, in the system's language (--lang
// overrides) with English as the fallback, and {0}/{1} placeholders filled by the callers.
#pragma once
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class Localisation {
 public:
  // The text of a term. A term the table lacks shows as its own name and logs one warning
  // (once per term); a term missing only in the current language falls back to English.
  static std::string Get(std::string_view term);

  // Get(term) with "{0}", "{1}"... replaced by the arguments (integers in decimal, floats
  // in their shortest form, texts as they are). "{{" and "}}" stand for braces; a
  // placeholder without an argument stays as written.
  template <class... Args>
  static std::string Format(std::string_view term, const Args&... args) {
    return FormatText(Get(term), {Argument(args)...});
  }
  static std::string FormatText(std::string_view pattern, const std::vector<std::string>& args);

  // Upper case for the texts the screens show in capitals: ASCII and the Latin-1 letters
  // (so "ö" becomes "Ö" and "ß" becomes "SS"); other characters stay as they are.
  static std::string ToUpper(std::string_view utf8);

  // Two-letter code of the language in use ("en", "de"...).
  static std::string Language();
  // Picks a language by code ("de", "de_DE.UTF-8"); one the table lacks means English.
  // Until called, the language follows engine::SystemInfo::systemLanguageCode().
  static void SetLanguage(std::string_view code);
  // Back to following the system's language.
  static void FollowSystemLanguage();
  static std::vector<std::string> Languages();

  // Reads the table (default: <streamingAssetsPath>/localisation.json, else
  // assets/localisation.json, on first use); false when missing or malformed.
  static bool Load(const std::string& path);

  static std::string Argument(std::string_view s) { return std::string(s); }
  static std::string Argument(const std::string& s) { return s; }
  static std::string Argument(const char* s) { return s ? std::string(s) : std::string(); }
  template <std::integral T>
  static std::string Argument(T v) {
    if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
    else return std::to_string(v);
  }
  template <std::floating_point T>
  static std::string Argument(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  }
};

}  // namespace platform
