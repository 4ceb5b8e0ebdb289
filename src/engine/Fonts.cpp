// Placeholder metrics until the renderer lands.
#include "engine/Fonts.h"

namespace eng {
TextMetrics measureText(const std::string& text, const TextStyle& style) {
  return {static_cast<float>(text.size()) * style.fontSize * 0.5f, style.fontSize * 1.2f};
}
}  // namespace eng
