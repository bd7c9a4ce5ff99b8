#pragma once
// The VGA's vertical retrace as a program polling the input status port
// sees it. The display refreshes 70.086 times a second whatever the program
// does, and the retrace is a short window at the start of each refresh. A
// program's work between two polls takes time the machine does not model,
// so the clock counts in polls instead:
//
// - the first status read after other work begins a retrace wait, and the
//   retrace the previous wait returned in is taken to be over;
// - a read outside a retrace is answered at the start of the next refresh
//   (the machine sleeps until then and presents the frame);
// - the read that found the retrace, and the one after it, see it in
//   progress; the next sees it over.
//
// This class only decides; the machine does the sleeping and presenting.

#include <cstdint>

namespace pc {

class RetraceClock {
 public:
  enum class Read {
    wait_begins,    // answer 0; retrace wait number waits() has begun
    in_retrace,     // answer the retrace bit
    retrace_over,   // answer 0
    refresh_due,    // sleep until the next refresh, then refresh_began()
  };

  // Anything a program does on the machine but read the status port.
  void note_other_work() { after_other_work_ = true; }
  Read read_status();
  // The refresh a refresh_due read waited for has begun: the retrace is on.
  void refresh_began();

  // Retrace waits begun so far, numbered from 1.
  std::int64_t waits() const { return waits_; }

 private:
  // Reads after the one that found the retrace that still see it.
  static constexpr int kLaterReadsInRetrace = 1;

  bool after_other_work_ = true;
  bool in_retrace_ = false;
  int later_reads_ = 0;
  std::int64_t waits_ = 0;
};

}  // namespace pc
