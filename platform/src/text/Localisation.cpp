// The localisation table: loaded once from JSON, looked up by term in the chosen language
// with English behind it; missing terms warn once so a typo shows up without flooding logs.
#include "platform/Localisation.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/InputFile.h"
#include "engine/Device.h"

namespace platform {
namespace {

struct Table {
  std::mutex mutex;
  bool loaded = false;
  bool explicitLanguage = false;   // SetLanguage was called
  std::string systemCode = "\x01";  // the system code the language was last chosen from
  std::string fallback = "en";
  std::string language = "en";
  std::string requested;            // the code given to SetLanguage
  std::vector<std::string> languages;
  // term -> language -> text
  std::map<std::string, std::map<std::string, std::string>, std::less<>> terms;
  std::set<std::string, std::less<>> warned;
};

Table& table() {
  static Table t;
  return t;
}

// "de_DE.UTF-8" -> "de"
std::string LanguagePart(std::string_view code) {
  std::string out;
  for (char c : code) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool LoadLocked(Table& t, const std::string& path) {
  t.loaded = true;
  t.terms.clear();
  t.languages.clear();
  t.warned.clear();
  std::string text, why;
  if (!engine::ReadInputFile(path, text, why)) {
    engine::Debug::LogWarning("Localisation table not read from " + path + ": " + why);
    return false;
  }
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("terms") || !doc["terms"].is_object()) {
    engine::Debug::LogWarning("Localisation table at " + path + " is not readable");
    return false;
  }
  // value() would throw for a fallback of another kind; a table is data, not a reason to stop.
  const auto fallback = doc.find("fallback");
  t.fallback = fallback != doc.end() && fallback->is_string() ? fallback->get<std::string>() : "en";
  for (const auto& [term, texts] : doc["terms"].items()) {
    if (!texts.is_object()) continue;
    for (const auto& [lang, text] : texts.items())
      if (text.is_string()) t.terms[term][lang] = text.get<std::string>();
  }
  if (doc.contains("languages") && doc["languages"].is_array())
    for (const auto& l : doc["languages"])
      if (l.is_string()) t.languages.push_back(l.get<std::string>());
  return true;
}

void Choose(Table& t, std::string_view code) {
  const std::string lang = LanguagePart(code);
  bool known = false;
  for (const auto& l : t.languages) known = known || l == lang;
  t.language = known ? lang : t.fallback;
}

Table& Ready() {
  Table& t = table();
  if (!t.loaded) {
    std::string assets = engine::Application::streamingAssetsPath();
    if (assets.empty()) assets = "assets";
    LoadLocked(t, (std::filesystem::path(assets) / "localisation.json").string());
  }
  // Without an explicit choice the language tracks the system's (which --lang sets).
  if (!t.explicitLanguage) {
    std::string code = engine::SystemInfo::systemLanguageCode();
    if (code != t.systemCode) {
      Choose(t, code);
      t.systemCode = std::move(code);
    }
  }
  return t;
}

void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) out += static_cast<char>(cp);
  else {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool Localisation::Load(const std::string& path) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  const bool ok = LoadLocked(t, path);
  // The new table may know other languages: choose again from what was asked for.
  if (t.explicitLanguage) Choose(t, t.requested);
  else t.systemCode = "\x01";
  return ok;
}

void Localisation::SetLanguage(std::string_view code) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Ready();
  t.explicitLanguage = true;
  t.requested = std::string(code);
  Choose(t, code);
}

void Localisation::FollowSystemLanguage() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.explicitLanguage = false;
  t.systemCode = "\x01";
}

std::string Localisation::Language() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return Ready().language;
}

std::vector<std::string> Localisation::Languages() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return Ready().languages;
}

std::string Localisation::Get(std::string_view term) {
  Table& t = table();
  bool warn = false;
  {
    std::lock_guard lock(t.mutex);
    Ready();
    if (auto it = t.terms.find(term); it != t.terms.end()) {
      if (auto text = it->second.find(t.language); text != it->second.end()) return text->second;
      if (auto text = it->second.find(t.fallback); text != it->second.end()) return text->second;
    }
    warn = t.warned.insert(std::string(term)).second;
  }
  // Logged outside the lock: a log handler may itself want a localised text.
  if (warn) engine::Debug::LogWarning("Localisation: no text for the term \"" + std::string(term) + "\"");
  return std::string(term);
}

std::string Localisation::FormatText(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '{') {
      const std::size_t close = pattern.find('}', i + 1);
      if (close != std::string_view::npos && close > i + 1 && close - i <= 4) {
        const std::string_view digits = pattern.substr(i + 1, close - i - 1);
        std::size_t index = 0;
        bool numeric = true;
        for (char d : digits) {
          if (d < '0' || d > '9') numeric = false;
          else index = index * 10 + static_cast<std::size_t>(d - '0');
        }
        if (numeric && index < args.size()) {
          out += args[index];
          i = close;
          continue;
        }
      }
    }
    out += c;
  }
  return out;
}

std::string Localisation::ToUpper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(std::toupper(c));
    } else if ((c == 0xC3) && i + 1 < s.size()) {
      // Latin-1 Supplement letters U+00C0..U+00FF live behind lead byte C3.
      const unsigned cp = 0xC0 | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
      ++i;
      if (cp == 0xDF) out += "SS";                                        // ß
      else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) AppendUtf8(out, cp - 0x20);  // à..þ, not ÷
      else if (cp == 0xFF) out += "\xC5\xB8";                             // ÿ -> Ÿ
      else AppendUtf8(out, cp);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace platform
