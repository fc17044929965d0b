// The toolkit's guide shows only code that compiles: each C++, CMake and JSON block of
// toolkit/README.md is a verbatim piece of one of the examples/ files, which the consumer
// test builds and runs against the installed package.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Block {
  std::string language;
  std::string text;
  int line = 0;  // of the opening fence
};

std::vector<Block> FencedBlocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::istringstream in(markdown);
  std::string line;
  Block* open = nullptr;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("```", 0) == 0) {
      if (open) {
        open = nullptr;
      } else {
        blocks.push_back({line.substr(3), "", number});
        open = &blocks.back();
      }
    } else if (open) {
      open->text += line + "\n";
    }
  }
  return blocks;
}

TEST(ToolkitGuide, EverySnippetIsAPieceOfACompiledExample) {
  const fs::path root = LUNDER_SOURCE_DIR;
  const std::string guide = ReadText(root / "toolkit" / "README.md");
  ASSERT_FALSE(guide.empty());
  std::string examples;
  for (const auto& entry : fs::recursive_directory_iterator(root / "examples"))
    if (entry.is_regular_file()) examples += ReadText(entry.path()) + "\n";
  ASSERT_FALSE(examples.empty());

  const std::vector<Block> blocks = FencedBlocks(guide);
  int code = 0;
  for (const Block& b : blocks) {
    EXPECT_TRUE(b.language == "cpp" || b.language == "cmake" || b.language == "json")
        << "line " << b.line << ": a block of another kind ('" << b.language << "') cannot be checked";
    EXPECT_NE(examples.find(b.text), std::string::npos) << "line " << b.line << " is in no example:\n" << b.text;
    code += b.language == "cpp";
  }
  EXPECT_GE(code, 8) << "the guide's C++ snippets went missing";
}

}  // namespace
