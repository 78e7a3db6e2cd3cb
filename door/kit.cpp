/*
 * Tracks when the effects of the next line are used up: sending marks the line open and the
 * effects as sent, and a line end clears them only if so marked.
 */
#include "door/kit.h"

namespace dh {

void KitBlock::TextSent(bool ends_line) {
  if (!KitOutput.empty()) {
    LineOpen = true;
    if (TextEffect != 0 || Bright != 0 || BannerLine != 0) EffectsSent = true;
  }
  if (ends_line) {
    EffectsSent = true;  // even a line without text ends them
    LineEnded();
  }
}

void KitBlock::LineEnded() {
  LineOpen = false;
  // Effects set before a bare line end stay for the text after it.
  if (!EffectsSent) return;
  TextEffect = 0;
  Bright = 0;
  BannerLine = 0;
  EffectsSent = false;
}

void KitBlock::PromptShown() {
  if (LineOpen) LineEnded();
}

void KitBlock::FileSent(std::string_view text) {
  if (!text.empty()) LineOpen = text.back() != '\n';
}

}  // namespace dh
