// The programs are listed once, in the build (programs/NAME/CMakeLists.txt);
// the README's table must name the same seven.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "programs/program_table.h"

TEST(ProgramListTest, TheReadmesTableNamesExactlyTheBuiltPrograms) {
  std::ifstream readme(std::string(MODE13_TEST_DATA_DIR) + "/../README.md");
  ASSERT_TRUE(readme) << "README.md not found";
  // The rows of the table under "| program | effect |": "| `NAME` | what it shows |".
  std::set<std::string> in_readme;
  std::string line;
  while (std::getline(readme, line) && line != "| program | effect |") {
  }
  while (std::getline(readme, line) && line.starts_with("|")) {
    const auto end = line.find("` |", 3);
    if (line.starts_with("| `") && end != std::string::npos) in_readme.insert(line.substr(3, end - 3));
  }
  std::set<std::string> built;
  for (const programs::ProgramInfo& p : programs::all_programs()) built.insert(std::string(p.name));
  EXPECT_EQ(in_readme, built);
  EXPECT_EQ(built.size(), 7u);
}

TEST(ProgramListTest, FindsEachProgramByNameAndNothingElse) {
  for (const programs::ProgramInfo& p : programs::all_programs()) {
    ASSERT_EQ(programs::find_program(p.name), &p);
    EXPECT_FALSE(programs::input_name(p.input).empty());
  }
  EXPECT_EQ(programs::find_program("gyrate5"), nullptr);
  EXPECT_EQ(programs::find_program("gyrate4")->input, programs::Input::tga);
  EXPECT_EQ(programs::find_program("plasma")->input, programs::Input::plasma_data);
}
