// The desktop's clipboard, reached through SDL's video subsystem.
#include <SDL.h>

#include "platform/SdlBackends.h"

namespace platform {

bool CopyToSdlClipboard(const std::string& text) {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace platform
