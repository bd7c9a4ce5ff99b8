#pragma once
// Every executable calls this first thing in main. A process started with
// standard input, output or error closed (`plasma 2>&-`) would otherwise
// hand that number to the next file it opens: the X connection, say, which
// then gets the program's lines written into it and stalls. Each of
// descriptors 0, 1 and 2 that is closed is opened on /dev/null instead.
// Where even /dev/null cannot be opened the process exits with code 1.

namespace standard_descriptors {

void open_missing_standard_descriptors();

}  // namespace standard_descriptors
