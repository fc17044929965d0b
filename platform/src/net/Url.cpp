// Absolute http(s) addresses: split into parts and normalised the way address parsers of
// managed runtimes do, so a settings value compares and prints in one canonical form.
#include <cctype>
#include <string>

#include "platform/Http.h"

namespace platform {
namespace {

// Turns address text into a Url and back, so spellings that differ in letter case, default port or
// dot segments print alike. TryParseAbsolute trims the text, cuts it from the left into scheme,
// authority and the rest, and gives nullopt at the first part it cannot accept. Scheme, host and
// port are checked and rejected when wrong, while user info, path, query and fragment go through
// Encode, which escapes instead of rejecting. ToString joins the parts again, and
// NormalisedAbsolute runs both behind a cache of one entry per thread.
bool IsUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(unsigned char c) {
  return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' ||
         c == ',' || c == ';' || c == '=';
}
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Keeps what may stand in the component, keeps valid %XX escapes (hex upper-cased), and
// percent-encodes the rest (spaces, controls, non-ASCII bytes, a stray '%').
std::string Encode(std::string_view in, std::string_view alsoAllowed) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    // A valid escape is copied whole; without this branch its '%' would be encoded again, and
    // "%2f" would become "%252f" instead of "%2F".
    if (c == '%' && i + 2 < in.size() && IsHex(in[i + 1]) && IsHex(in[i + 2])) {
      out += '%';
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(in[i + 1])));
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(in[i + 2])));
      i += 2;
    } else if (IsUnreserved(c) || IsSubDelim(c) || alsoAllowed.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// The dot-segment removal of RFC 3986, section 5.2.4.
std::string RemoveDotSegments(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (in.rfind("../", 0) == 0) in.erase(0, 3);
    else if (in.rfind("./", 0) == 0) in.erase(0, 2);
    else if (in.rfind("/./", 0) == 0) in.replace(0, 3, "/");
    else if (in == "/.") in = "/";
    else if (in.rfind("/../", 0) == 0 || in == "/..") {
      in = in.size() == 3 ? std::string("/") : in.substr(3);
      // Going up also drops the last segment already moved to out. For "/a/b/../c", out holds
      // "/a/b" when "/../c" is reached; it shrinks to "/a", and "/c" then makes "/a/c". At the
      // root there is nothing to drop, so "/../c" gives "/c".
      const auto slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") in.clear();
    else {
      const std::size_t start = in[0] == '/' ? 1 : 0;
      const std::size_t next = in.find('/', start);
      out += in.substr(0, next);
      in.erase(0, next == std::string::npos ? in.size() : next);
    }
  }
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<Url> Url::TryParseAbsolute(std::string_view text) {
  // Compared as unsigned, so bytes from 0x80 up are not negative and do not count as space.
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);

  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Url u;
  u.scheme = Lower(text.substr(0, colon));
  if (u.scheme != "http" && u.scheme != "https") return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);

  const auto authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

  // The last '@' ends the user info, so an earlier one belongs to it and is stored as %40.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    u.userInfo = Encode(authority.substr(0, at), ":");
    authority.remove_prefix(at + 1);
  }
  std::string_view portText;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view inside = authority.substr(1, close - 1);
    if (inside.empty()) return std::nullopt;
    for (char c : inside)
      if (!IsHex(c) && c != ':' && c != '.') return std::nullopt;
    u.host = "[" + Lower(inside) + "]";
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
    }
  } else {
    // Splitting at the last colon leaves any other colon in the host, where the character check
    // below rejects it.
    const auto portColon = authority.rfind(':');
    std::string_view host = authority.substr(0, portColon);
    if (portColon != std::string_view::npos) portText = authority.substr(portColon + 1);
    if (host.empty()) return std::nullopt;
    for (char c : host)
      if (!IsUnreserved(static_cast<unsigned char>(c))) return std::nullopt;
    u.host = Lower(host);
  }
  if (portText.empty()) {
    u.port = u.scheme == "https" ? 443 : 80;
  } else {
    // Five digits at most keep the sum within 99999, so the int cannot overflow before the range
    // check.
    if (portText.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : portText) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    u.port = port;
  }

  std::string_view pathPart = rest;
  // The fragment is cut off before the query is looked for, because a '?' after '#' is part of the
  // fragment.
  const auto fragmentAt = rest.find('#');
  if (fragmentAt != std::string_view::npos) {
    u.hasFragment = true;
    u.fragment = Encode(rest.substr(fragmentAt + 1), ":@/?");
    pathPart = rest.substr(0, fragmentAt);
  }
  const auto queryAt = pathPart.find('?');
  if (queryAt != std::string_view::npos) {
    // The flag keeps "/p?" apart from "/p": the query is empty in both, but ToString prints the
    // '?' only for the first.
    u.hasQuery = true;
    u.query = Encode(pathPart.substr(queryAt + 1), ":@/?");
    pathPart = pathPart.substr(0, queryAt);
  }
  u.path = RemoveDotSegments(Encode(pathPart, ":@/"));
  if (u.path.empty()) u.path = "/";
  return u;
}

std::string Url::ToString() const {
  std::string out = scheme + "://";
  if (!userInfo.empty()) out += userInfo + "@";
  out += host;
  if (!IsDefaultPort()) out += ":" + std::to_string(port);
  out += path;
  if (hasQuery) out += "?" + query;
  if (hasFragment) out += "#" + fragment;
  return out;
}

std::optional<std::string> Url::NormalisedAbsolute(const std::string& text) {
  struct Parsed {
    bool done = false;
    std::string text;
    std::optional<std::string> normalised;
  };
  // Remembers the latest text and its result, a failed parse included. As each thread has its own
  // copy, no lock is needed; done tells an unused entry from one holding the empty text.
  thread_local Parsed last;
  if (!last.done || last.text != text) {
    const std::optional<Url> url = TryParseAbsolute(text);
    last.normalised = url ? std::optional<std::string>(url->ToString()) : std::nullopt;
    last.text = text;
    last.done = true;
  }
  return last.normalised;
}

}  // namespace platform
