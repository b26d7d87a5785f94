#include "windows/commands/artwork_keys.h"

namespace mivo {

void artwork_key(Program& program) {
  if (program.circuit.board.artwork_output == 2) {
    write_hpgl_artwork(program);
  } else {
    print_artwork(program);
  }
}

}  // namespace mivo
