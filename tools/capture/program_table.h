#pragma once
// The programs built in this tree, generated from the build's program list.

#include <string_view>
#include <vector>

#include "platform/host_main.h"

namespace capture {

struct ProgramInfo {
  std::string_view name;
  pc::ProgramEntry run;
};

const std::vector<ProgramInfo>& built_programs();

// Every program of the project, built here or not.
inline constexpr std::string_view kAllPrograms[] = {"gyrate1", "gyrate2", "gyrate3", "gyrate4",
                                                    "wobbler1", "ripples", "plasma"};

}  // namespace capture
