/*
 * Makes the input an effect reads by default, choosing by input kind: a sample image encoded as
 * PCX or TGA, or plasma data brewed from the default seed.
 */
#include "tools/mode13/built_in_inputs.h"

#include "tools/brew/brew.h"
#include "tools/samples/samples_lib.h"

namespace mode13 {

std::vector<std::uint8_t> built_in_file(programs::Input input) {
  switch (input) {
    case programs::Input::pcx:
      return indexed_images::encode_pcx(samples::sample_pcx_image());
    case programs::Input::tga:
      return indexed_images::encode_tga(samples::sample_tga_image());
    case programs::Input::plasma_data:
      return brew::brew_plasma_data(brew::kDefaultSeed);
  }
  return {};
}

}  // namespace mode13
