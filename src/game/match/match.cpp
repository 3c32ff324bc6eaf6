// One match.
#include "game/match/match.h"

#include "app/program.h"

namespace zepa {

void RunMatch(Program& /*p*/) {}

}  // namespace zepa
