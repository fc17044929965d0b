/// \file
/// Text helpers of the toolkit: joining a list for a log line or a digest, containment with
/// or without case, short number forms for counters ("1.5M"), and English ordinals.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "ostrel/extensions/TextForm.h"

namespace Ostrel::ToolkitLibrary::StringExtensions {

/// Each element's text form (an absent element as "null") joined by ", ".
template <class T, class A>
std::string ToStringFull(const std::vector<T, A>& data) {
  std::string out;
  bool first = true;
  for (const auto& e : data) {
    if (!first) out += ", ";
    first = false;
    out += TextOf(e);
  }
  return out;
}
///@{
/// An absent list is "null".
template <class T, class A>
std::string ToStringFull(const std::vector<T, A>* data) { return data ? ToStringFull(*data) : std::string("null"); }
template <class T, class A>
std::string ToStringFull(const std::shared_ptr<std::vector<T, A>>& data) { return ToStringFull(data.get()); }
template <class T, class A>
std::string ToStringFull(const std::optional<std::vector<T, A>>& data) {
  return data ? ToStringFull(*data) : std::string("null");
}
///@}

/// Note the sense of the flag: ignoreCase == true compares exactly (ordinal); false
/// lower-cases both texts first. Callers rely on it being this way round.
bool Contains(std::string_view str, std::string_view stringToCheck, bool ignoreCase);

///@{
/// Thousands grouping ("99,999"); with smallFormatting, values from 100000 up are shortened
/// to at most two decimals and a K, M or B suffix ("123.46K", "1.5M", "5000B").
std::string FormattedNumber(std::int32_t value, bool smallFormatting);
std::string FormattedNumber(std::int64_t value, bool smallFormatting);
///@}

/// "1st", "2nd", "3rd", "4th", "11th", "112th"; zero and negative numbers stay bare.
std::string AddOrdinal(std::int64_t value);

/// Lower-cases UTF-8 text letter by letter (not just ASCII); bytes that are not valid UTF-8
/// pass through unchanged.
std::string ToLowerText(std::string_view text);

}  // namespace Ostrel::ToolkitLibrary::StringExtensions
