// picture: a photo into the PCX or TGA file the programs load.

#include <CLI/CLI.hpp>
#include <iostream>

#include "lib/command_line/tool_main.h"
#include "lib/command_line/usage_line.h"
#include "lib/output_file/colliding_files.h"
#include "lib/output_file/output_file.h"
#include "lib/output_file/whole_input.h"
#include "tools/picture/decode.h"
#include "tools/picture/picture.h"

namespace {

int fail(const std::string& line) { return command_line::fail("picture", line); }

// Works in a fixed order: the command line is checked in full, then IN is read, converted in
// memory, and OUT written last. A failure at any step returns at once, so a bad option costs no
// decoding and a picture that cannot be converted leaves OUT untouched.
int picture_main(int argc, char** argv) {
  CLI::App app{
      "Turns a picture (PNG, JPEG, BMP, GIF's first frame, TGA or PSD) into a file the\n"
      "programs load. OUT ending in .pcx: a 256-colour PCX, 320x200 unless --size says\n"
      "otherwise, for gyrate1, gyrate2, gyrate3, wobbler1 and ripples. OUT ending in\n"
      ".tga: the 256x256 colour-mapped TGA texture gyrate4 turns.\n\n"
      "The screen's pixels are 1.2 times as tall as wide, so a 4:3 photo fills 320x200\n"
      "and a texture shows a 5:6 part of a photo. A picture already the output's size\n"
      "is taken pixel for pixel, and a 320x200 one is taken as a screen of such pixels.\n"
      "Scaling filters in linear light. Colour 0 is black, kept for what lies around\n"
      "the picture; the picture gets up to 255 colours, exactly its own when it has no\n"
      "more than that.",
      "picture"};
  command_line::show_usage_line_first(app, "picture IN OUT [options]");
  app.get_formatter()->column_width(18);
  std::string in, out, size_text;
  bool fit = false, fill = false, no_dither = false;
  app.add_option("IN", in, "The picture to read")->required();
  app.add_option("OUT", out, "The file to write: NAME.pcx or NAME.tga")->required();
  auto* fit_flag = app.add_flag("--fit", fit, "Show the whole picture, with black bars where it\ndoes not reach");
  auto* fill_flag = app.add_flag("--fill", fill, "Fill the whole output, cropping the picture's\ncentre (the default)");
  // Giving both flags is a parse error, so the code below needs to look at fit alone.
  fit_flag->excludes(fill_flag);
  // Taken as text because whether it is allowed depends on OUT's ending, which is examined only
  // after parsing.
  app.add_option("--size", size_text, "The PCX's size, at most 320x200 (default 320x200)")->type_name("WxH");
  app.add_flag("--no-dither", no_dither, "Each pixel its nearest colour, without\nFloyd-Steinberg dithering");
  command_line::add_version_flag(app);
  // A value here means the run is over, with that as its exit code; without one the options are
  // filled in and the work goes on.
  if (auto code = command_line::parse(app, argc, argv)) return *code;

  picture::Options options;
  std::optional<picture::OutputFormat> format = picture::format_for(out);
  if (!format) return fail(out + ": OUT must end in .pcx (a picture) or .tga (a texture)");
  options.format = *format;
  // Without --size, options.size keeps the default it was constructed with.
  if (!size_text.empty()) {
    if (options.format == picture::OutputFormat::kTga)
      return fail("--size is for .pcx files; a .tga texture is always 256x256");
    std::optional<picture::Size> size = picture::parse_size(size_text);
    if (!size) return fail("--size " + size_text + ": give WxH, W from 1 to 320 and H from 1 to 200");
    options.size = *size;
  }
  // With neither flag given fit is false, which makes filling the default.
  options.framing = fit ? picture::Framing::kFit : picture::Framing::kFill;
  options.dither = !no_dither;

  const output_file::NamedFile written[] = {{"OUT", out}}, read[] = {{"IN", in}};
  // Has to come before the read and the write: a non-empty answer stops the run while both files
  // are still as they were.
  if (std::string why = output_file::colliding_files(written, read); !why.empty()) return fail(why);

  std::vector<std::uint8_t> input;
  // The size cap is passed to the reader, so a file over it is reported as an error here and never
  // reaches the decoder.
  if (std::string error = output_file::read_whole_input(in, picture::kMaxInputBytes, picture::kInputTooLarge, input);
      !error.empty()) return fail(in + ": " + error);
  picture::Conversion result = picture::convert(input, options);
  if (!result.error.empty()) return fail(in + ": " + result.error);
  if (std::string error = output_file::write_file_atomically(out, result.file); !error.empty())
    return fail(error);
  // Exact is tested first, so a picture that kept its own colours is reported as exact even though
  // dithering was left on. A dithered photo might end in "(4000x3000, 255 colours, dithered)".
  std::cout << "picture: wrote " << out << " from " << in << " (" << result.source_width << "x"
            << result.source_height << ", " << result.colours
            << (result.exact ? " colours, exact)" : options.dither ? " colours, dithered)" : " colours)")
            << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The lambda can hold argc and argv by reference because main outlives the call; what run_tool
  // returns becomes the exit status.
  return command_line::run_tool("picture", [&] { return picture_main(argc, argv); });
}
