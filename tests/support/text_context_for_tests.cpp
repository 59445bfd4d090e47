// Stands in for a system whose ANSI code page is another one (UTF-8, say): sets the code page
// of the calling thread's text context, making the context first if needed.
#include "support/text_context_for_tests.h"

#include "base/text_context.h"
#include "base/text_conversion.h"

void SetTextCodePageForTesting(UINT codePage) {
    if (!CreateTextContext()) return;
    CurrentTextContext()->CodePage = codePage;
}
