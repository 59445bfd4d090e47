// FindText's two ways of passing over a text, each callable on its own, so that the tests can
// compare both with a plain search whatever processor they run on, and the benchmarks can time
// the narrow one on a processor that has the wide masks. Built from the program's own search
// (src/filter/text_search.h) into a library that only tests and benchmarks link.
#pragma once

#include "base/text.h"

#include <cstddef>

// Passes of 32 starts made of two 16-byte masks: any processor.
size_t FindTextWithoutWideMasks(const Text& text, const Text& pattern);
// Passes of 32 starts made of one 32-byte mask (AVX2). Only where WideMasksRun() (byte_masks.h)
// says so.
size_t FindTextWithWideMasks(const Text& text, const Text& pattern);
// The same two ways for a stretch of many lines (FindTextInBytes), whose passes keep to one kind.
size_t FindInStretchWithoutWideMasks(const Text& text, const Text& pattern);
size_t FindInStretchWithWideMasks(const Text& text, const Text& pattern);
