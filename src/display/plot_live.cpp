#include "display/plot_live.h"

#include "frame/program.h"

namespace mivo {

void plot_live_point(Program& program, int n) {
  (void)program;
  (void)n;
}

}  // namespace mivo
