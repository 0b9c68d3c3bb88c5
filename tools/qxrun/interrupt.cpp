#include "tools/qxrun/interrupt.h"

#include <fcntl.h>
#include <unistd.h>

namespace qxrun {

WakePipe::WakePipe() {
    // Non-blocking, so Wake never blocks, however often it is called.
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) m_fds[0] = m_fds[1] = -1;
}

WakePipe::~WakePipe() {
    for (int fd : m_fds) {
        if (fd >= 0) ::close(fd);
    }
}

void WakePipe::Wake() noexcept {
    if (m_fds[1] < 0) return;
    const char byte = 1;
    // A full pipe is as readable as one byte: a failed write changes nothing.
    (void)!::write(m_fds[1], &byte, 1);
}

}  // namespace qxrun
