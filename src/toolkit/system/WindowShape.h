#pragma once

struct SDL_Window;

namespace DuiLib::detail {

// Limits what the display shows of the window to a rounded rectangle from (0, 0) to
// (right, bottom); a zero corner shows all of it again. Only X11 can; elsewhere nothing
// happens and the painted corners stay (the paint manager clears them).
void ApplyRoundShape(SDL_Window* window, int right, int bottom, int cornerWidth, int cornerHeight);

}  // namespace DuiLib::detail
