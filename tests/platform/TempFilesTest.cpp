// Work folders: a folder of a help file's size is deleted whole, and a link inside it never
// leads the deletion outside.
#include "platform/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

TEST(DeleteFolder, RemovesAManyFileTreeButNothingItsLinksPointTo) {
  qm::test::TempDir tmp;
  const fs::path work = tmp.path() / "work";
  const fs::path outside = tmp.path() / "outside";
  fs::create_directories(outside);
  qm::test::WriteFile(outside / "keep.htm", "mine");
  // Enough files for the removal to be shared out, in nested folders.
  for (int d = 0; d < 4; ++d)
    for (int f = 0; f < 300; ++f)
      qm::test::WriteFile(work / ("d" + std::to_string(d)) / "sub" / ("p" + std::to_string(f) + ".htm"), "x");
  fs::create_directory_symlink(outside, work / "d0" / "linked");
  fs::create_symlink(outside / "keep.htm", work / "keep-link.htm");

  EXPECT_TRUE(qm::DeleteFolder(qm::FromNativePath(work.string()) + u"\\"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(work)));
  EXPECT_EQ(qm::test::ReadFile(outside / "keep.htm"), "mine");
  EXPECT_TRUE(qm::DeleteFolder(qm::FromNativePath(work.string()) + u"\\"));  // already gone
}
