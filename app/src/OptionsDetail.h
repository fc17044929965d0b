// The flag table seen through another help formatter: the man page is the --help text
// drawn by its own formatter, so the two cannot say different things.
#pragma once
#include <memory>
#include "app/Options.h"

namespace CLI { class FormatterBase; }

namespace app::detail {

// ParseCommandLine with `formatter` drawing the help text (null: the terminal's).
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::shared_ptr<CLI::FormatterBase> formatter);

}  // namespace app::detail
