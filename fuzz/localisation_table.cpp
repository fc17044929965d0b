// Fuzz target: the localisation table (assets/localisation.json) and the text helpers the
// screens run its texts through: placeholders filled, upper case for the headings.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Utf8.h"
#include "platform/Localisation.h"

using platform::Localisation;

namespace {
lunder_fuzz::InputFile* g_file = nullptr;
// Terms the game asks for, and one it never has.
const char* const kTerms[] = {"Best", "Highscore", "Loop", "Loops", "FormattedCredits", "ShareText", "On", "Off", "nope"};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  g_file = new lunder_fuzz::InputFile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = lunder_fuzz::AsText(data, size);
  Localisation::Load(g_file->Write(input));

  std::vector<std::string> languages = Localisation::Languages();
  languages.emplace_back("xx_YY.UTF-8");
  for (const std::string& lang : languages) {
    Localisation::SetLanguage(lang);
    for (const char* term : kTerms) {
      const std::string text = Localisation::Get(term);
      // Texts come from parsed JSON, which only holds valid UTF-8.
      FUZZ_CHECK(lunder_fuzz::IsValidUtf8(text), "table texts are UTF-8");
      const std::string filled = Localisation::Format(term, 42, "x", 2.5f);
      FUZZ_CHECK(lunder_fuzz::IsValidUtf8(filled), "formatted texts are UTF-8");
      FUZZ_CHECK(lunder_fuzz::IsValidUtf8(Localisation::ToUpper(filled)), "upper case keeps UTF-8");
    }
  }
  Localisation::FollowSystemLanguage();

  // The input itself as a pattern and as a heading.
  const std::string filled = Localisation::FormatText(input, {"0", "one", ""});
  const std::string upper = Localisation::ToUpper(input);
  if (lunder_fuzz::IsValidUtf8(input)) {
    FUZZ_CHECK(lunder_fuzz::IsValidUtf8(filled), "filling keeps UTF-8");
    FUZZ_CHECK(lunder_fuzz::IsValidUtf8(upper), "upper case keeps UTF-8");
  }
  return 0;
}
