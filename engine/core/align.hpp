#pragma once
// Text alignment, shared by the ui layer (a Text's settings) and the render layer (laying the
// text out), so that neither includes the other for it.
namespace engine {

enum class HAlign { left, center, right };
enum class VAlign { top, middle, bottom };

}  // namespace engine
