// Whole-file reads of outside input: the ceiling is exact, endless devices are refused after
// reading at most one byte past it, and every refusal says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/InputFile.h"

namespace {

// Reads a real file with the ceiling at and one below its size, then an endless device, a missing
// path and a folder, checking the reason given for each refusal.
TEST(InputFile, ReadsUpToTheCeilingAndRefusesOneByteMore) {
  const auto dir = std::filesystem::temp_directory_path() / ("lunder-input-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "f.txt").string();
  std::string text, why;

  std::ofstream(path, std::ios::binary) << std::string(100, 'a');
  EXPECT_TRUE(engine::ReadInputFile(path, text, why, 100)) << why;
  EXPECT_EQ(text, std::string(100, 'a'));
  // The text still holds the 100 letters of the read before, so this shows that a refusal empties
  // it.
  EXPECT_FALSE(engine::ReadInputFile(path, text, why, 99));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(why, "larger than 99 bytes, more than any real one");

  EXPECT_FALSE(engine::ReadInputFile("/dev/zero", text, why));
  EXPECT_EQ(why, "larger than 16 MiB, more than any real one");
  EXPECT_FALSE(engine::ReadInputFile((dir / "missing").string(), text, why));
  EXPECT_EQ(why, "No such file or directory");
  EXPECT_FALSE(engine::ReadInputFile(dir.string(), text, why));
  EXPECT_EQ(why, "Is a directory");
  std::filesystem::remove_all(dir);
}

TEST(InputFile, ByteOrderMarkOnlyAtTheStartIsDropped) {
  // The literal is split because a, b and c are hex digits and would otherwise be read as part of
  // the last escape.
  EXPECT_EQ(engine::WithoutByteOrderMark("\xEF\xBB\xBF" "abc"), "abc");
  EXPECT_EQ(engine::WithoutByteOrderMark("abc\xEF\xBB\xBF"), "abc\xEF\xBB\xBF");
  // Two of the mark's three bytes are ordinary text and stay.
  EXPECT_EQ(engine::WithoutByteOrderMark("\xEF\xBB"), "\xEF\xBB");
}

}  // namespace
