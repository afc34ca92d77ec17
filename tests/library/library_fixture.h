#pragma once
// Every library test starts with empty app data and public folders and no background task left
// running from the test before.
#include <gtest/gtest.h>

#include <string>

namespace librarytest {

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static std::string appdata();
  static std::string data_folder();  // PICO-8's data folder in the public folder
  static void write(const std::string& path, const std::string& content);
  static std::string read(const std::string& path);
};

}  // namespace librarytest
