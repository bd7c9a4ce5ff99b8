#pragma once
// A private folder for the files the launcher's effects read (the built-in
// pictures, plasma's data, a converted photo): made under $TMPDIR (else
// /tmp) readable by its owner alone, entered as the current folder, since
// plasma reads plasma.dat from there, and removed with everything in it
// when the object goes, after going back to the folder it was entered from.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace mode13 {

class InputFolder {
 public:
  // Throws std::runtime_error with the reason when it cannot be made or entered.
  InputFolder();
  ~InputFolder();
  InputFolder(const InputFolder&) = delete;
  InputFolder& operator=(const InputFolder&) = delete;

  // The folder that was current before, where the user's files are.
  const std::filesystem::path& previous() const { return previous_; }
  // Writes name (a plain file name) in the folder; throws std::runtime_error
  // with the reason when it cannot.
  void write(const std::string& name, std::span<const std::uint8_t> bytes) const;

 private:
  std::filesystem::path path_, previous_;
};

}  // namespace mode13
