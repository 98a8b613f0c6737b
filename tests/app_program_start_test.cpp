// SPDX-License-Identifier: GPL-3.0-or-later
// app_program_start_test.cpp -- the program's start: which maps folder it reads, and its icon.
#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/program/program_start.h"
#include "app_test_main.h"
#include "game/maps/map_facts.h"
#include "ui_main_form.h"

using namespace quellrun;

namespace fs = std::filesystem;

namespace {

// A scratch tree: a working directory, and an installed program in prefix/bin with its
// maps in prefix/share/quellrun/maps.
class TInstallTree {
 public:
  // Each tree is named by the process id, so anything left under that name is removed first. The
  // test then runs from root/work, which makes a relative "maps" folder mean root/work/maps.
  TInstallTree() {
    old_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("quellrun_start_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "prefix" / "bin");
    fs::current_path(root_ / "work");
  }
  // The working directory is restored before the tree is removed, so the process never stands
  // inside a deleted folder. The map directory is reset to kMapDirectory so that the next case
  // starts from the default, whatever StartProgram chose.
  ~TInstallTree() {
    fs::current_path(old_);
    fs::remove_all(root_);
    quellrun::SetMapDirectory(std::string(quellrun::kMapDirectory));
  }
  void InstallMaps() { Map(root_ / "prefix" / "share" / "quellrun" / "maps", "installed.map"); }
  void WorkingMaps() { Map(root_ / "work" / "maps", "mine.map"); }
  QString ProgramDirectory() const { return QString::fromStdString((root_ / "prefix" / "bin").string()); }
  std::string InstalledMaps() const { return (root_ / "prefix" / "share" / "quellrun" / "maps").string(); }
  fs::path Root() const { return root_; }

 private:
  // Every map written here holds the same small map text; only the folder and file name differ
  // between the working and the installed copy.
  static void Map(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    std::ofstream(folder / name) << "2\n1\nA \n##\n";
  }
  fs::path old_, root_;
};

// The combo box's last entry is the random choice, so it is left out. A box holding only that
// entry gives an empty list.
QStringList Items(QComboBox* box) {
  QStringList items;
  for (int i = 0; i + 1 < box->count(); ++i) items << box->itemText(i);  // without the random entry
  return items;
}

// A maps folder in the working directory wins over the installed maps. With neither, the directory
// stays the relative "maps" and nothing is listed.
TEST(ProgramStart, MapsFromTheWorkingDirectoryElseTheInstalledOnes) {
  enum class Here { None, Folder, File };
  const struct {
    Here here;
    bool installed;
    bool expectInstalled;
    QStringList listed;
  } cases[] = {
      {Here::Folder, true, false, {"mine.map"}},
      {Here::None, true, true, {"installed.map"}},
      {Here::File, true, true, {"installed.map"}},  // a file called maps is no maps folder
      {Here::None, false, false, {}},
  };
  for (const auto& c : cases) {
    // here * 2 + installed gives each case its own trace number: None without installed maps is 0,
    // None with them 1, Folder 3, File 5.
    SCOPED_TRACE(static_cast<int>(c.here) * 2 + c.installed);
    TInstallTree tree;
    if (c.here == Here::Folder) tree.WorkingMaps();
    if (c.here == Here::File) std::ofstream("maps") << "not a folder";
    if (c.installed) tree.InstallMaps();
    // Only the program's bin folder is passed in. The expected installed folder is
    // prefix/share/quellrun/maps, beside that bin folder.
    const std::unique_ptr<TProgramWindows> windows = StartProgram(tree.ProgramDirectory(), {[] { return true; }, 0});
    ASSERT_TRUE(windows);
    EXPECT_EQ(quellrun::MapDirectory(), c.expectInstalled ? tree.InstalledMaps() : std::string("maps"));
    EXPECT_EQ(Items(windows->Lobby->Widgets().Maps), c.listed);
  }
}

TEST(ProgramStart, TheApplicationHasItsIconAtEverySize) {
  TInstallTree tree;
  const std::unique_ptr<TProgramWindows> windows = StartProgram(tree.ProgramDirectory(), {[] { return true; }, 0});
  ASSERT_TRUE(windows);
  QList<QSize> sizes = QApplication::windowIcon().availableSizes();
  // availableSizes gives no promised order, so the sizes are sorted by width before the comparison
  // with the fixed list.
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
  EXPECT_FALSE(windows->Lobby->windowIcon().isNull());
  // The authors' panel shows the same icon.
  EXPECT_EQ(windows->Lobby->Widgets().AuthorIcon->pixmap().size(), QSize(33, 33));
}

}  // namespace

QUELLRUN_APP_TEST_MAIN()
