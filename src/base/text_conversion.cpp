// Conversions between text values and UTF-16 in the code page held by the thread's text
// context. Start-up makes the context with CP_ACP; nothing changes it afterwards.
#include "base/text_conversion.h"

#include "base/text_context.h"

#include <new>

namespace {

DWORD contextSlot = TLS_OUT_OF_INDEXES;

// The UTF-16 length of the bytes, learning on the way whether the code page takes
// MB_PRECOMPOSED: a UTF-8 code page refuses the flag with ERROR_INVALID_FLAGS.
int WideLength(UINT codePage, const Text& text, DWORD* flags) {
    int length = static_cast<int>(text.size());
    int units = MultiByteToWideChar(codePage, *flags, text.data(), length, nullptr, 0);
    if (units == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        *flags = 0;
        units = MultiByteToWideChar(codePage, *flags, text.data(), length, nullptr, 0);
    }
    return units;
}

} // namespace

TextContext* CurrentTextContext() {
    if (contextSlot == TLS_OUT_OF_INDEXES) return nullptr;
    return static_cast<TextContext*>(TlsGetValue(contextSlot));
}

bool CreateTextContext() {
    if (contextSlot == TLS_OUT_OF_INDEXES) {
        contextSlot = TlsAlloc();
        if (contextSlot == TLS_OUT_OF_INDEXES) return false;
    }
    if (CurrentTextContext() != nullptr) return true;
    auto* context = new (std::nothrow) TextContext;
    if (context == nullptr) return false;
    if (!TlsSetValue(contextSlot, context)) {
        delete context;
        return false;
    }
    return true;
}

void ReleaseTextContext() {
    if (contextSlot == TLS_OUT_OF_INDEXES) return;
    delete CurrentTextContext();
    TlsSetValue(contextSlot, nullptr);
    TlsFree(contextSlot);
    contextSlot = TLS_OUT_OF_INDEXES;
}

UINT TextCodePage() {
    TextContext* context = CurrentTextContext();
    return context == nullptr ? CP_ACP : context->CodePage;
}

WideText AnsiToWide(const Text& text) {
    if (text.empty()) return {};
    UINT codePage = TextCodePage();
    DWORD flags = MB_PRECOMPOSED;
    int units = WideLength(codePage, text, &flags);
    if (units <= 0) return {};
    WideText wide(static_cast<size_t>(units), WCHAR{0});
    int converted = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                                        wide.data(), units);
    if (converted <= 0) return {};
    wide.resize(static_cast<size_t>(converted));
    return wide;
}

Text WideToAnsi(const WCHAR* units, int count) {
    if (units == nullptr || count <= 0) return {};
    UINT codePage = TextCodePage();
    int bytes = WideCharToMultiByte(codePage, 0, units, count, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    Text text(static_cast<size_t>(bytes), '\0');
    int converted =
        WideCharToMultiByte(codePage, 0, units, count, text.data(), bytes, nullptr, nullptr);
    if (converted <= 0) return {};
    text.resize(static_cast<size_t>(converted));
    return text;
}
