/*
 * Settles which bytes an effect reads and under what name: its built-in file, the user's picture
 * untouched, or that picture converted. Everything comes back in one EffectInput; a failure sets
 * its error and leaves its bytes unset, so callers must test error before using the rest.
 */
#include "tools/mode13/effect_input.h"

#include "lib/output_file/whole_input.h"
#include "tools/mode13/built_in_inputs.h"
#include "tools/picture/decode.h"
#include "tools/picture/picture.h"

namespace mode13 {

std::vector<std::string> EffectInput::arguments(const programs::ProgramInfo& program) const {
  if (!programs::named_by_argument(program.input)) return {};  // it opens plasma.dat by name
  return {file_name};
}

EffectInput effect_input(const programs::ProgramInfo& program, const std::optional<std::string>& picture) {
  EffectInput input;
  const bool texture = program.input == programs::Input::tga;
  if (!picture) {
    input.file_name = programs::built_in_name(program.input);
    input.bytes = std::make_shared<const std::vector<std::uint8_t>>(built_in_file(program.input));
    return input;
  }
  // Refused before the path is opened, so the message is the same whether or not the picture
  // exists.
  if (!programs::named_by_argument(program.input)) {
    input.error = std::string(program.name) + " takes no picture: it plays its own data";
    return input;
  }
  std::vector<std::uint8_t> bytes;
  if (std::string why = output_file::read_whole_input(*picture, picture::kMaxInputBytes, picture::kInputTooLarge, bytes);
      !why.empty()) {
    input.error = *picture + ": " + why;
    return input;
  }
  const picture::OutputFormat wanted = texture ? picture::OutputFormat::kTga : picture::OutputFormat::kPcx;
  // The name depends on the effect's kind, not on the user's path: holiday.png given to a PCX
  // effect becomes picture.pcx, which arguments() then passes on.
  input.file_name = texture ? "picture.tga" : "picture.pcx";
  if (picture::format_for(*picture) == wanted) {
    input.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));  // the effect's own kind: as it is
    return input;
  }
  picture::Options options;
  options.format = wanted;
  picture::Conversion converted = picture::convert(bytes, options);
  if (!converted.error.empty()) {
    input.error = *picture + ": " + converted.error;
    return input;
  }
  input.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(converted.file));
  return input;
}

}  // namespace mode13
