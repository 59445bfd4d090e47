// FindText's two ways of passing over a text, each callable on its own, so that the tests can
// compare both with a plain search whatever processor they run on.
#pragma once

#include "filter/text.h"

#include <cstddef>

// Passes of 32 starts made of two 16-byte masks: any processor.
size_t FindTextWithoutWideMasks(const Text& text, const Text& pattern);
// Passes of 32 starts made of one 32-byte mask (AVX2). Only where WideMasksRun() (byte_masks.h)
// says so; a plain loop where the compiler has no AVX2.
size_t FindTextWithWideMasks(const Text& text, const Text& pattern);
