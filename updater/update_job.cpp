/*
 * Carries out one update from download to unpacking and turns the outcome into a JobResult. The
 * signing key is loaded first, the package is fetched, its signature is checked if a key is
 * configured, and only then does InstallPackage touch the program folder. The same stop check is
 * passed to both downloads and to the installation, and their cancelled flags are carried into the
 * result.
 */
#include "updater/update_job.h"

#include <unistd.h>

#include <exception>

#include "updater/command_line.h"
#include "updater/package_install.h"
#include "updater/package_signature.h"
#include "updater/updater_texts.h"

namespace orvi::updater {

namespace {

// Passed as the size argument when the signature is fetched; the base64 text of a 64-byte
// signature is 88 characters, far below it.
constexpr std::size_t kMaxSignatureFile = 4096;

JobResult Failed(std::string message, bool cancelled = false) {
    JobResult r;
    r.code = -1;
    r.cancelled = cancelled;
    r.message = std::move(message);
    return r;
}

}  // namespace

JobResult DownloadAndExtract(const UpdateJob& job, DownloadProgress* progress, const StopCheck& stop) {
    const std::string package = PackageFilePath(job.programDir, job.programName);
    const SigningKey key = LoadSigningKey(job.programDir);
    // Checked before the download, so an unusable key costs no transfer.
    if (key.configured && !key.valid) return Failed(kTextBadSigningKey);

    DownloadResult dl = HttpDownloadFile(job.packageUrl, package, progress, stop);
    if (!dl.ok) {
        ::unlink(package.c_str());
        return Failed(dl.message, dl.cancelled);
    }

    if (key.configured) {
        std::string body;
        DownloadResult sig = HttpDownloadToMemory(job.packageUrl + kSignatureSuffix, body, kMaxSignatureFile, stop);
        if (!sig.ok) {
            ::unlink(package.c_str());
            return Failed(sig.message, sig.cancelled);
        }
        std::string signature;
        // The signature is checked against the file on disk, the same path InstallPackage opens
        // next.
        if (!DecodeSignature(body, &signature) || !VerifyFileSignature(package, signature, key.raw)) {
            ::unlink(package.c_str());
            return Failed(kTextBadSignature);
        }
    }

    InstallResult installed = InstallPackage(package, job.programDir, stop);
    ::unlink(package.c_str());
    if (!installed.ok) return Failed(installed.message, installed.cancelled);
    JobResult ok;
    ok.code = 0;
    return ok;
}

JobResult RunUpdateJobGuarded(const UpdateJob& job, DownloadProgress* progress, const StopCheck& stop) {
    try {
        return DownloadAndExtract(job, progress, stop);
    } catch (const std::exception& e) {
        // A null or empty description falls back to the general text, so the caller has something
        // to show.
        const char* what = e.what();
        return Failed(what && *what ? what : kTextUnknownException);
    } catch (...) {
        return Failed(kTextUnknownException);
    }
}

}  // namespace orvi::updater
