// The window's own keys: one table, which the window matches presses
// against and which docs/usage.md's key table must say as it is.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "recording/window_keys.h"

namespace {

using recording::find_window_key;
using recording::WindowKeyAction;
using recording::WindowKeyBase;

TEST(WindowKeysTest, UsageDocumentsEveryAdvertisedKeyInTheTablesOrder) {
  std::ifstream usage(std::string(MODE13_TEST_DATA_DIR) + "/../docs/usage.md");
  ASSERT_TRUE(usage) << "docs/usage.md not found";
  // The rows under "| key | does |": "| NAME | DOES..." as the table has them.
  std::string line;
  // If the heading is missing this runs to the end of the file, no rows are collected, and the
  // first advertised key fails the size check below.
  while (std::getline(usage, line) && line != "| key | does |") {
  }
  // The separator does not start with "| ", so left unread it would end the row loop at once.
  std::getline(usage, line);  // |---|---|
  std::vector<std::string> keys, does;
  while (std::getline(usage, line) && line.starts_with("| ")) {
    // The search starts after the leading "| ". For "| Alt+Enter | toggles" the bar is at 11, so
    // the name is the 9 characters from 2.
    const auto bar = line.find(" | ", 2);
    ASSERT_NE(bar, std::string::npos) << line;
    keys.push_back(line.substr(2, bar - 2));
    does.push_back(line.substr(bar + 3));
  }
  std::vector<std::string> advertised;
  for (const recording::WindowKey& k : recording::window_keys())
    if (k.advertised) {
      // The count so far is the row this key should be in; checking it first keeps the index below
      // in range.
      ASSERT_LT(advertised.size(), does.size()) << "the doc lacks " << k.name;
      // Only the start is compared, since the row's text keeps its closing " |" and may say more
      // than the table.
      EXPECT_TRUE(does[advertised.size()].starts_with(k.does)) << k.name << ": " << does[advertised.size()];
      advertised.push_back(std::string(k.name));
    }
  // Comparing whole lists also catches extra rows and a changed order.
  EXPECT_EQ(keys, advertised);
  EXPECT_EQ(recording::window_keys_sentence(),
            "Alt+Enter toggles full screen; Ctrl+F5 takes a screenshot; Ctrl+Shift+F5 starts and stops a recording.");
}

TEST(WindowKeysTest, APressIsTheKeyWithTheMostOfItsModifiersHeld) {
  struct Case {
    WindowKeyBase base;
    bool ctrl, alt, shift;
    const char* key;  // nullptr: none of the window's (the program gets it)
  };
  // Extra modifiers do not prevent a match, so Ctrl+Alt+Shift+Enter is still Alt+Enter.
  // Ctrl+Shift+F5 also satisfies Ctrl+F5, but the key that needs more modifiers wins.
  const Case cases[] = {
      {WindowKeyBase::enter, false, true, false, "Alt+Enter"},
      {WindowKeyBase::enter, true, true, true, "Alt+Enter"},
      {WindowKeyBase::enter, false, false, false, nullptr},
      {WindowKeyBase::enter, true, false, true, nullptr},
      {WindowKeyBase::f5, false, false, false, nullptr},
      {WindowKeyBase::f5, false, true, true, nullptr},
      {WindowKeyBase::f5, true, false, false, "Ctrl+F5"},
      {WindowKeyBase::f5, true, false, true, "Ctrl+Shift+F5"},
      {WindowKeyBase::f5, true, true, false, "Ctrl+Alt+F5"},  // where the desktop lets it through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key ? c.key : "none") + " " + std::to_string(c.ctrl) + std::to_string(c.alt) +
                 std::to_string(c.shift));
    const recording::WindowKey* found = find_window_key(c.base, c.ctrl, c.alt, c.shift);
    // Rows without a key stop here, before found is dereferenced.
    if (!c.key) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, c.key);
  }
  // This combination records too, yet stays unadvertised, so the usage table is not expected to
  // list it.
  EXPECT_EQ(find_window_key(WindowKeyBase::f5, true, true, false)->action, WindowKeyAction::record);
  EXPECT_FALSE(find_window_key(WindowKeyBase::f5, true, true, false)->advertised)
      << "Ctrl+Alt+Fn is the display server's on X and the common Wayland compositors";
}

}  // namespace
