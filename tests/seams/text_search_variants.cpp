/*
 * Forwards each call unchanged to the program's search with the last argument fixed: false for the
 * two narrow variants, true for the two wide ones, which check no processor here.
 */
#include "text_search_variants.h"

#include "filter/text_search.h"

size_t FindTextWithoutWideMasks(const Text& text, const Text& pattern) {
    return text_search::FindTextWith(text, pattern, false);
}

size_t FindTextWithWideMasks(const Text& text, const Text& pattern) {
    return text_search::FindTextWith(text, pattern, true);
}

size_t FindInStretchWithoutWideMasks(const Text& text, const Text& pattern) {
    return text_search::FindInStretchWith(text, pattern, false);
}

size_t FindInStretchWithWideMasks(const Text& text, const Text& pattern) {
    return text_search::FindInStretchWith(text, pattern, true);
}
