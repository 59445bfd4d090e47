// The renderer attached to a test's descriptor, through the terminal's own attach step.
#include "platform/posix/testing/renderer_attach.h"

#include "platform/posix/console/console_buffer.h"
#include "platform/posix/terminal/terminal.h"

namespace posix {

HANDLE AttachRendererForTest(int fd, SHORT rows, SHORT columns, bool utf8) {
    return OpenScreenBufferHandle(AttachTerminal(fd, rows, columns, utf8));
}

} // namespace posix
