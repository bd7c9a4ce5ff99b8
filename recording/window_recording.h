#pragma once
// The window's screenshots and recordings. Ctrl+F5 writes the frame on
// screen as NAME-NNNN.png (1280x960 through the window's scaler, whatever
// the window's size, as capture --png writes it); Ctrl+Shift+F5 starts and
// stops a recording of the frames the window shows, NAME-NNNN.mp4 through
// ffmpeg as capture --video writes it (at the pace of the window: see
// EncoderPace; 60 frames a second, as capture's default), or NAME-NNNN.gif
// at capture's GIF size and rate when there is no ffmpeg. NAME is the program's name, NNNN the first number whose
// name is not taken: a screenshot's once the file is whole, a recording's
// at its start (held by an empty file until the recording takes its place,
// so the title names the file's own). Nothing is ever overwritten, even by
// two windows racing for a number. Files are written on threads of
// their own, so the program's frame loop never waits; each outcome is one
// line on the error stream ("gyrate1: wrote gyrate1-0001.mp4 (12.5 s)"),
// and a notice for the window ("saved gyrate1-0001.mp4 (12.5 s)", naming
// the folder too where it is not the current one). NAME is the effect's
// once the window names the files after it (the launcher's reel).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recording/background_recording.h"
#include "recording/frame_recorder.h"
#include "recording/screen_recorder.h"

namespace recording {

class WindowRecording : public ScreenRecorder {
 public:
  // name: the program's; files go into folder; lines to err. find_ffmpeg
  // says where ffmpeg is ("" for nowhere), asked at each recording's start.
  WindowRecording(std::string name, std::string folder, std::ostream& err,
                  std::function<std::string()> find_ffmpeg);
  // Screenshots into pictures, recordings into videos. make_missing: a
  // folder that is not there is made (one level) at its first file, as for
  // the user's pictures folder on a fresh account; otherwise its absence is
  // the file's failure.
  struct Folders {
    std::string pictures, videos;
    bool make_missing = false;
  };
  WindowRecording(std::string name, Folders folders, std::ostream& err, std::function<std::string()> find_ffmpeg);
  // Ends a recording still under way, and waits for every file to be done.
  ~WindowRecording() override;

  void frame_shown(const std::uint8_t* vram, const std::uint8_t* dac, pc::Dots at) override;
  void take_screenshot() override;
  void toggle_recording(pc::Dots now) override;
  void stop_recording(pc::Dots now) override;
  std::string status() const override;
  std::string take_notice() override;
  void name_files_after(std::string name) override;

  // Frames a recording can hold back while its writer is busy: about one
  // second of the window's frames.
  static constexpr std::size_t kQueuedFrames = 64;

 private:
  class ScreenshotWriter;
  void start_recording(pc::Dots now);
  // The file names NAME-0001.EXT, NAME-0002.EXT, ... in the folder of
  // their kind, under the files' name at the time of the call.
  std::function<std::string(int)> series(const std::string& extension) const;
  const std::string& folder_for(const std::string& extension) const;
  // The file as the notice names it: with its folder, home as "~", unless
  // that is the current folder.
  std::string shown_name(const std::string& path) const;
  // Moves a whole file from its hidden name to the first free one of its
  // series from number first on.
  void claim(const std::string& hidden, const std::string& extension, int first, const std::string& what);
  // A failure's line, naming the file by the name it was to have.
  void say_failure(std::string why, const std::string& hidden, const std::string& name);
  void say(const std::string& line);
  // The line, and a notice for the window.
  void say(const std::string& line, const std::string& notice);

  std::string name_;
  Folders folders_;
  mutable std::mutex stem_mutex_;
  std::string stem_;  // the files' name, read by the screenshots' thread too
  std::string notice_;  // guarded by err_mutex_
  std::ostream& err_;
  std::mutex err_mutex_;
  std::function<std::string()> find_ffmpeg_;
  Frame shown_;  // the frame on screen, numbered in showing order
  std::unique_ptr<BackgroundRecording> recording_;
  std::string recording_name_;  // the name the recording is expected to get
  std::vector<std::unique_ptr<BackgroundRecording>> finishing_;
  // Screenshots, one after the other on a thread of their own, so their
  // numbers follow the order of the keys.
  std::unique_ptr<BackgroundRecording> screenshots_;
};

}  // namespace recording
