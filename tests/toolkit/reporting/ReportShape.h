// ExpectReportShape: checks that a JSON document has the error report's exact shape (every
// key, in order, of the right kind), as the reporting server must be able to read it back.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace lunder_test {

// ordered_json keeps keys in document order, so comparing this list checks order as well as
// presence. A null value gives an empty list; an array or a plain value would make key() throw, so
// callers check the kind first where that could happen.
inline std::vector<std::string> KeysOf(const nlohmann::ordered_json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Calls itself for each InnerError until one is null, so a whole chain of causes is held to the
// same shape.
inline void ExpectErrorShape(const nlohmann::ordered_json& e) {
  // ASSERT_TRUE returns from this function only: after a failure in a nested error, the outer call
  // still checks its remaining fields.
  ASSERT_TRUE(e.is_object());
  EXPECT_EQ(KeysOf(e), (std::vector<std::string>{"InnerError", "Data", "ClassName", "Message", "StackTrace"}));
  if (!e["InnerError"].is_null()) ExpectErrorShape(e["InnerError"]);
  EXPECT_TRUE(e["Data"].is_null() || e["Data"].is_object());
  EXPECT_TRUE(e["Message"].is_string() || e["Message"].is_null());
  ASSERT_TRUE(e["StackTrace"].is_array());
  // An empty array passes; a caller that needs frames must check for them itself.
  for (const auto& line : e["StackTrace"]) {
    EXPECT_EQ(KeysOf(line), (std::vector<std::string>{"LineNumber", "ClassName", "FileName", "MethodName"}));
    // Zero passes, as in a line without a known number, but 12.0 does not.
    EXPECT_TRUE(line["LineNumber"].is_number_integer());
  }
}

inline void ExpectReportShape(const nlohmann::ordered_json& r) {
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(KeysOf(r), (std::vector<std::string>{"OccurredOn", "Details"}));
  ASSERT_TRUE(r["OccurredOn"].is_string());
  // In ISO 8601 a trailing Z marks UTC.
  EXPECT_EQ(r["OccurredOn"].get<std::string>().back(), 'Z');
  const auto& d = r["Details"];
  ASSERT_TRUE(d.is_object());
  EXPECT_EQ(KeysOf(d), (std::vector<std::string>{"MachineName", "Version", "BundleIdentifier", "Error",
                                                 "Environment", "Tags", "CustomData", "User", "StackTrace"}));
  // Error and Environment may be null, but their keys must still be present.
  if (!d["Error"].is_null()) ExpectErrorShape(d["Error"]);
  if (!d["Environment"].is_null()) {
    const auto& env = d["Environment"];
    EXPECT_EQ(KeysOf(env), (std::vector<std::string>{
                               "ResolutionWidth", "ResolutionHeight", "RefreshRate", "ShowCursor", "FullScreen",
                               "Orientation", "ProcessorCount", "Cpu", "OsVersion", "DeviceModel", "DeviceType",
                               "SystemMemorySize", "Platform", "SupportsVibration", "UtcOffset", "Locale",
                               "LoadedLevels"}));
    // Whole and fractional numbers both pass, such as 60 and 59.94.
    EXPECT_TRUE(env["RefreshRate"].is_number());
    EXPECT_TRUE(env["UtcOffset"].is_number());
    ASSERT_TRUE(env["LoadedLevels"].is_array());
    for (const auto& s : env["LoadedLevels"])
      EXPECT_EQ(KeysOf(s), (std::vector<std::string>{"Name", "Index", "IsValid"}));
  }
}

}  // namespace lunder_test
