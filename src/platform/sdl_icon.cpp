// The game window's icon, read through our own checked decoder: a missing, damaged, oversized or
// special file leaves the window manager's default icon, and start-up goes on.
#include <memory>
#include <string>

#include "core/bmp_loader.h"
#include "platform/sdl_host.h"

namespace zepa {

void SdlHost::SetWindowIcon() {
  const std::optional<ArgbPicture> icon = FindWindowIcon(PictureFolders());
  if (!icon) return;
  struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  // The surface borrows the pixels; SDL copies them into the window's icon.
  std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon->pixels.data()), icon->width, icon->height, 32,
                                         icon->width * 4, SDL_PIXELFORMAT_ARGB8888));
  if (surface) SDL_SetWindowIcon(window_.get(), surface.get());
}

}  // namespace zepa
