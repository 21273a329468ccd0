// Arbitrary bytes as an update package: opening and reading it may fail with a ZipError,
// never crash.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "updater/package_install.h"
#include "updater/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/orvi-fuzz-package-" + std::to_string(getpid()) + ".zip";
    // O_TRUNC drops the tail of a longer previous input, since every run of this process reuses
    // one path; the process id separates parallel runs.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    close(fd);
    int sink = open("/dev/null", O_WRONLY);
    try {
        orvi::updater::ZipArchive zip;
        zip.Open(path);
        for (std::size_t i = 0; i < zip.Count() && i < 64; ++i) {
            std::string relative;
            orvi::updater::CheckEntryName(zip.Entry(i).name, &relative);
            // Entries whose declared size is 1 MiB (1048576 bytes) or more are not extracted,
            // which keeps a single run short.
            if (zip.Entry(i).size < (1u << 20)) {
                // Caught per entry, so one damaged entry does not keep the later ones from being
                // tried.
                try {
                    zip.ExtractTo(i, sink);
                } catch (const orvi::updater::ZipError&) {
                }
            }
        }
    } catch (const orvi::updater::ZipError&) {
    }
    close(sink);
    return 0;
}
