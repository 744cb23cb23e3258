// The process's answer to the file-size limit: a write past it fails as any write does, and the
// process goes on (on POSIX systems the signal SIGXFSZ would end it).
#include "platform/processSignals.h"
#include "support/programFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brevix {
namespace {

// A child process under a limit of 4096 bytes writes 8192: it reports how its write ended.
int WritePastTheLimit(const QByteArray& file, bool ignoring)
{
    const pid_t child = fork();
    if (child == 0) {
        if (ignoring) IgnoreFileSizeLimitSignal();
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        const int fd = open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) _exit(4);
        static char block[8192];
        ssize_t written = write(fd, block, sizeof block);   // stops at the limit
        if (written == 4096) written = write(fd, block, sizeof block);
        _exit(written < 0 && errno == EFBIG ? 0 : 5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessSignals, AWritePastTheFileSizeLimitFailsAndTheProcessGoesOn)
{
    test::TempProgramFolder folder;
    const QByteArray file = QFile::encodeName(folder.file(QStringLiteral("big.bin")));
    // Without the setting the signal ends the process; with it the write fails with EFBIG.
    EXPECT_EQ(WritePastTheLimit(file, false), 1000 + SIGXFSZ);
    EXPECT_EQ(WritePastTheLimit(file, true), 0);
}

}  // namespace
}  // namespace brevix
