// The programs are listed once, in their recipes (programs/NAME/recipe.h);
// the README's table, which people read, must say the same.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "programs/program_table.h"

TEST(ProgramListTest, ReadmeListsEveryProgram) {
  std::ifstream readme(std::string(MODE13_TEST_DATA_DIR) + "/../README.md");
  ASSERT_TRUE(readme) << "README.md not found";
  // The rows under "| program | effect | keys |", in the table's order, each
  // "| `NAME` | description | keys |" as the recipes have them.
  std::vector<std::string> in_readme;
  std::string line;
  while (std::getline(readme, line) && line != "| program | effect | keys |") {
  }
  std::getline(readme, line);  // |---|---|---|
  while (std::getline(readme, line) && line.starts_with("|")) in_readme.push_back(line);

  std::vector<std::string> from_recipes;
  for (const programs::ProgramInfo& p : programs::all_programs())
    from_recipes.push_back("| `" + std::string(p.name) + "` | " + std::string(p.description) + " | " +
                           std::string(programs::keys_sentence(p.ending)) + " |");
  EXPECT_EQ(in_readme, from_recipes);
  EXPECT_EQ(from_recipes.size(), 7u);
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
